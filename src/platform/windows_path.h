// Windows path text rules as pure functions, tested on every system: drive
// prefixes, UNC names, both separators and the names that Windows reserves.
#pragma once

#include <optional>
#include <string_view>

namespace lk::platform {

bool is_windows_separator(char c);

// "C:" at the start (a drive-relative "C:x" as well as "C:\x").
bool has_windows_drive_prefix(std::string_view path);

// "\\server\share" or "//server/share", including "\\?\" and "\\.\" forms.
bool is_windows_unc_path(std::string_view path);

// The part of an absolute path that names its volume, in the path's own
// separators: "E:" for "E:\Games", "\\server\share" for
// "\\server\share\Games". nullopt for relative and rooted paths without
// a volume, for a UNC name without a share, and for device paths ("\\?\",
// "\\.\").
std::optional<std::string_view> windows_volume_prefix(std::string_view path);

// The prefix that an absolute Windows path begins with, as its first
// component, in the path's own text: a drive ("C:"), a UNC server and share
// ("\\server\share"), a device name space ("\\.\pipe"), or one of
// these in verbatim form ("\\?\C:", "\\?\UNC\server\share",
// "\\?\Volume{...}"). nullopt when the path has none ("\Games", "Games").
std::optional<std::string_view> windows_path_prefix(std::string_view path);

// Names of devices that Windows opens in every folder: CON, PRN, AUX, NUL,
// CONIN$, CONOUT$, COM1-COM9 and LPT1-LPT9 (also with a superscript 1, 2 or
// 3) in any letter case, also with an extension ("nul.txt") and with
// trailing blanks before it.
bool is_windows_reserved_name(std::string_view component);

// True when `path` names a place inside whatever folder it is joined to, on
// every system: valid UTF-8, not empty, not absolute (no leading separator,
// no drive, no UNC), no ":" anywhere (drives, alternate data streams), no
// control characters or any of < > " | ? *, no empty, "." or ".."
// component, no component ending in a dot or a blank, and no reserved device
// name. "/" and "\" both separate components; one trailing separator (a
// folder entry such as "data/") is allowed.
bool is_safe_relative_path(std::string_view path);

// A single safe component: is_safe_relative_path with no separator at all,
// for names from outside that must stay one file or folder name.
bool is_safe_file_name(std::string_view name);

}  // namespace lk::platform
