#include "migration/powershell_scripts.h"

#include "migration/error_box.h"
#include "platform/powershell_quotes.h"
#include "platform/powershell_text.h"

namespace lk::migration {

using platform::double_single_quotes;

std::string migration_watcher_script(std::string_view status_path, std::string_view launcher_path,
                                     std::string_view installer_copy) {
  std::string script;
  script += "$ErrorActionPreference = 'Stop'\n";
  script += "$statusPath = '" + double_single_quotes(status_path) + "'\n";
  script += "$mainExe = '" + double_single_quotes(launcher_path) + "'\n";
  script += "$tempSetup = '" + double_single_quotes(installer_copy) + "'\n";
  script +=
      // The copy, the status and the marker go together, and the run's
      // folder when nothing else (of the installer's) is left in it.
      "function Remove-RunFiles {\n"
      "  $folder = Split-Path -Parent $tempSetup\n"
      "  foreach ($file in @($tempSetup, $statusPath, (Join-Path $folder 'lklauncher-legacy-migrate.txt'))) "
      "{\n"
      "    Remove-Item -LiteralPath $file -Force -ErrorAction SilentlyContinue\n"
      "  }\n"
      "  try { [System.IO.Directory]::Delete($folder) } catch { }\n"
      "}\n"
      "$deadline = (Get-Date).AddMinutes(10)\n"
      "Add-Type -AssemblyName PresentationFramework\n"
      "while ((Get-Date) -lt $deadline) {\n"
      "  if (Test-Path -LiteralPath $statusPath) {\n"
      // Only the first 4096 bytes are read, whatever the file's size. A
      // file that is being written may not be readable for a moment, or may
      // not hold its second line's line feed yet: read it again at the next
      // turn.
      "    $text = $null\n"
      "    try {\n"
      "      $stream = [System.IO.File]::Open($statusPath, 'Open', 'Read', 'ReadWrite, Delete')\n"
      "      try {\n"
      "        $buffer = New-Object byte[] 4096\n"
      "        $count = $stream.Read($buffer, 0, $buffer.Length)\n"
      "        $text = [System.Text.Encoding]::UTF8.GetString($buffer, 0, $count)\n"
      "      } finally { $stream.Dispose() }\n"
      "    } catch { }\n"
      "    if (($text -is [string]) -and ($text.EndsWith([string][char]10) -or "
      "(($text -split [string][char]10).Count -gt 2))) {\n"
      "      $lines = @($text -split '\\r?\\n')\n"
      "      $state = $lines[0].Trim()\n"
      "      if ($state -eq 'success') {\n"
      "        Start-Sleep -Seconds 1\n"
      "        $running = Get-Process -Name ([IO.Path]::GetFileNameWithoutExtension($mainExe)) "
      "-ErrorAction SilentlyContinue\n"
      "        if (-not $running -and (Test-Path -LiteralPath $mainExe)) {\n"
      "          try {\n"
      "            Start-Process -FilePath $mainExe -WorkingDirectory (Split-Path -Parent $mainExe)\n"
      "          } catch {\n"
      "            [System.Windows.MessageBox]::Show('The new launcher could not be started: ' + "
      "$_.Exception.Message, 'LKLauncher Migration', 'OK', 'Error') | Out-Null\n"
      "            Remove-RunFiles\n"
      "            exit 1\n"
      "          }\n"
      "        }\n"
      "        Remove-RunFiles\n"
      "        exit 0\n"
      "      }\n"
      "      if ($state -eq 'failed') {\n"
      // Split on a text that ends with a line feed, the last item is empty:
      // a message line exists when there are three.
      "        $msg = if ($lines.Count -gt 2) { $lines[1] } else { 'migration installer failed' }\n"
      "        [System.Windows.MessageBox]::Show($msg, 'LKLauncher Migration', 'OK', 'Error') | Out-Null\n"
      "        Remove-RunFiles\n"
      "        exit 1\n"
      "      }\n"
      "    }\n"
      "  }\n"
      "  Start-Sleep -Milliseconds 500\n"
      "}\n"
      "[System.Windows.MessageBox]::Show('Migration installer timed out.', 'LKLauncher Migration', 'OK', "
      "'Error') | Out-Null\n"
      "Remove-RunFiles\n"
      "exit 1\n";
  return script;
}

std::string migration_error_box_script(std::string_view message) {
  return platform::powershell_error_box_script(kMigrationBoxTitle, message);
}

}  // namespace lk::migration
