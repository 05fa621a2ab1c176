#include "shell/win32/win32_host.h"

// windows.h (through host_state.h) comes first: the other system headers build on it.
#include "shell/win32/host_state.h"

#include <iostream>

#include "json/reader.h"
#include "json/writer.h"
#include "platform/os_error.h"
#include "platform/win32/wide_text.h"
#include "shell/win32/single_instance.h"
#include "shell/win32/window_placement.h"
#include "text/path_text.h"

namespace lk::shell::win32 {
namespace {

constexpr wchar_t k_window_class[] = L"LKLauncherMainWindow";

Error no_window() {
  return Error("there is no window");
}

Win32Host::Impl* host_of(HWND window) {
  return reinterpret_cast<Win32Host::Impl*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
}

// Per-monitor sizes where the system has them (Windows 10 1703 and later).
void enable_dpi_awareness() {
  using SetContext = BOOL(WINAPI*)(HANDLE);
  // The function is looked up at run time because a direct import would keep the program from
  // loading on a system whose user32.dll lacks it. This has to happen before the first window
  // exists, and system_dpi() depends on it too.
  HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
  auto set_context = user32 != nullptr ? reinterpret_cast<SetContext>(reinterpret_cast<void*>(
                                             ::GetProcAddress(user32, "SetProcessDpiAwarenessContext")))
                                       : nullptr;
  const auto per_monitor_v2 = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-4));
  if (set_context == nullptr || !set_context(per_monitor_v2)) ::SetProcessDPIAware();
}

int system_dpi() {
  HDC screen = ::GetDC(nullptr);
  int dpi = screen != nullptr ? ::GetDeviceCaps(screen, LOGPIXELSX) : 96;
  if (screen != nullptr) ::ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

// The monitor's own DPI (Windows 8.1 and later), else the system's.
int monitor_dpi(HMONITOR monitor) {
  using GetDpiForMonitorFunction = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
  static HMODULE shcore = ::LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  auto get_dpi = shcore != nullptr ? reinterpret_cast<GetDpiForMonitorFunction>(reinterpret_cast<void*>(
                                         ::GetProcAddress(shcore, "GetDpiForMonitor")))
                                   : nullptr;
  UINT x = 0;
  UINT y = 0;
  constexpr int effective_dpi = 0;  // MDT_EFFECTIVE_DPI
  if (get_dpi != nullptr && SUCCEEDED(get_dpi(monitor, effective_dpi, &x, &y)) && x > 0) {
    return static_cast<int>(x);
  }
  return system_dpi();
}

PixelRect work_area_of(HMONITOR monitor) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (monitor == nullptr || !::GetMonitorInfoW(monitor, &info)) {
    RECT area{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    return {area.left, area.top, area.right, area.bottom};
  }
  return {info.rcWork.left, info.rcWork.top, info.rcWork.right, info.rcWork.bottom};
}

// The icon of resource 1 when the program has one, else the default window
// icon of the context (straight-alpha RGBA, turned into a 32-bit BGRA icon).
HICON window_icon(const context::RgbaImage& image) {
  // Without LR_SHARED the loaded icon belongs to the caller, just like one built below, so run()
  // can destroy either with DestroyIcon.
  if (HICON resource = static_cast<HICON>(
          ::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE))) {
    return resource;
  }
  BITMAPV5HEADER header{};
  header.bV5Size = sizeof header;
  header.bV5Width = static_cast<LONG>(image.width);
  header.bV5Height = -static_cast<LONG>(image.height);  // rows from the top
  header.bV5Planes = 1;
  header.bV5BitCount = 32;
  header.bV5Compression = BI_BITFIELDS;
  header.bV5RedMask = 0x00FF0000;
  header.bV5GreenMask = 0x0000FF00;
  header.bV5BlueMask = 0x000000FF;
  header.bV5AlphaMask = 0xFF000000;
  void* bits = nullptr;
  HDC screen = ::GetDC(nullptr);
  HBITMAP color =
      ::CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0);
  ::ReleaseDC(nullptr, screen);
  if (color == nullptr) return nullptr;
  // Red and blue trade places and alpha stays: the RGBA bytes 10 20 30 40 are stored as 30 20 10
  // 40. The loop condition leaves out an incomplete last pixel, so 10 bytes give two pixels.
  auto* out = static_cast<unsigned char*>(bits);
  for (std::size_t pixel = 0; pixel * 4 + 3 < image.pixels.size(); ++pixel) {
    out[pixel * 4 + 0] = image.pixels[pixel * 4 + 2];
    out[pixel * 4 + 1] = image.pixels[pixel * 4 + 1];
    out[pixel * 4 + 2] = image.pixels[pixel * 4 + 0];
    out[pixel * 4 + 3] = image.pixels[pixel * 4 + 3];
  }
  // CreateBitmap wants rows padded to 16 bits: a width of 33 takes (33 + 15) / 16 = 3 words, or 6
  // bytes a row. The zero mask hides no pixel; the alpha channel decides what shows.
  std::vector<unsigned char> mask_bits(((image.width + 15) / 16) * 2 * image.height, 0);
  HBITMAP mask =
      ::CreateBitmap(static_cast<int>(image.width), static_cast<int>(image.height), 1, 1, mask_bits.data());
  ICONINFO info{TRUE, 0, 0, mask, color};
  // CreateIconIndirect copies both bitmaps, so they are deleted here whether or not it succeeded.
  HICON icon = ::CreateIconIndirect(&info);
  ::DeleteObject(mask);
  ::DeleteObject(color);
  return icon;
}

DWORD window_style(const context::WindowSettings& settings, bool maximizable) {
  DWORD style =
      settings.decorations ? WS_OVERLAPPEDWINDOW : (WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
  // WS_OVERLAPPEDWINDOW contains the three bits cleared below. The undecorated style has no
  // WS_THICKFRAME to begin with, so this line changes nothing there.
  if (!settings.resizable) style &= ~static_cast<DWORD>(WS_THICKFRAME);
  if (!settings.minimizable) style &= ~static_cast<DWORD>(WS_MINIMIZEBOX);
  if (!maximizable) style &= ~static_cast<DWORD>(WS_MAXIMIZEBOX);
  return style;
}

// The system's close follows the program's handler (the page's close
// button's rule) unless close_window() asked for it.
void on_close_message(Win32Host::Impl& host) {
  if (!host.closing && host.on_close_request) return host.on_close_request();
  ::DestroyWindow(host.window);
}

// Brings the live window in line with host.maximizable. Windows caches frame data, so a changed
// style needs the SWP_FRAMECHANGED call to take effect; the other flags keep position, size, order
// and activation as they are. A window that is maximized when the permission goes away is
// restored.
void apply_maximizable(Win32Host::Impl& host) {
  if (host.window == nullptr) return;
  auto style = static_cast<DWORD>(::GetWindowLongPtrW(host.window, GWL_STYLE));
  style = host.maximizable ? (style | WS_MAXIMIZEBOX) : (style & ~static_cast<DWORD>(WS_MAXIMIZEBOX));
  ::SetWindowLongPtrW(host.window, GWL_STYLE, static_cast<LONG_PTR>(style));
  ::SetWindowPos(host.window, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  if (!host.maximizable && ::IsZoomed(host.window)) ::ShowWindow(host.window, SW_RESTORE);
}

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  Win32Host::Impl* host = host_of(window);
  if (host == nullptr) return ::DefWindowProcW(window, message, wparam, lparam);
  switch (message) {
    case k_run_queue_message:
      host->queue->run_pending();
      return 0;
    case k_tray_message:
      on_tray_icon_message(*host, LOWORD(lparam));
      return 0;
    case WM_TIMER:
      if (wparam == k_tray_retry_timer) add_tray(*host);
      return 0;
    case WM_SIZE:
      fit_page_view(*host);
      show_page_view(*host, wparam != SIZE_MINIMIZED && ::IsWindowVisible(window) != FALSE);
      return 0;
    case WM_SHOWWINDOW:
      show_page_view(*host, wparam != FALSE && ::IsIconic(window) == FALSE);
      break;
    case WM_MOVE:
      page_window_moved(*host);
      return 0;
    case WM_GETMINMAXINFO: {
      auto* limits = reinterpret_cast<MINMAXINFO*>(lparam);
      HMONITOR monitor = ::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST);
      PixelSize least = fitted_size(host->context.window.min_width, host->context.window.min_height,
                                    monitor_dpi(monitor), work_area_of(monitor));
      limits->ptMinTrackSize.x = least.width;
      limits->ptMinTrackSize.y = least.height;
      return 0;
    }
    case WM_DPICHANGED: {
      const auto* suggested = reinterpret_cast<const RECT*>(lparam);
      ::SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_SYSCOMMAND:
      if ((wparam & 0xFFF0) == SC_MAXIMIZE && !host->maximizable) return 0;
      break;
    case WM_NCLBUTTONDBLCLK:
      if (wparam == HTCAPTION) return 0;  // a double click in the drag region does nothing
      break;
    case WM_CLOSE:
      on_close_message(*host);
      return 0;
    case WM_DESTROY:
      remove_tray(*host);  // while the icon's window is still known
      host->window_alive = false;
      host->window = nullptr;
      ::PostQuitMessage(0);
      return 0;
    default:
      if (message == host->taskbar_created && message != 0) {
        host->tray_window = nullptr;  // the new taskbar has no icons
        add_tray(*host);
        return 0;
      }
      break;
  }
  return ::DefWindowProcW(window, message, wparam, lparam);
}

// The launcher runs with administrator rights, and the system drops the
// messages of processes without them (Explorer's among them) unless the
// window lets them in: the taskbar's "TaskbarCreated" after it has started
// again, and the tray icon's clicks.
void let_explorer_reach(Win32Host::Impl& host) {
  for (UINT message : {host.taskbar_created, k_tray_message}) {
    if (message == 0) continue;
    if (!host.options.change_message_filter(host.window, message, MSGFLT_ALLOW, nullptr)) {
      std::cerr << Error("the window cannot let the taskbar's message " + std::to_string(message) + " in",
                         platform::last_os_error())
                       .chain()
                << '\n';
    }
  }
}

Result<void> create_main_window(Win32Host::Impl& host) {
  HINSTANCE instance = ::GetModuleHandleW(nullptr);
  host.icon = window_icon(host.context.default_window_icon);
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = window_procedure;
  window_class.hInstance = instance;
  window_class.hIcon = host.icon;
  window_class.hIconSm = host.icon;
  window_class.hCursor = ::LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  window_class.lpszClassName = k_window_class;
  if (::RegisterClassExW(&window_class) == 0 && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    return Error("cannot register the window class", platform::last_os_error());
  }

  const context::WindowSettings& settings = host.context.window;
  host.maximizable = settings.maximizable;
  // On the primary monitor, at its own scale, inside its work area.
  HMONITOR monitor = ::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  PixelRect work_area = work_area_of(monitor);
  PixelRect placed = centred_window(settings.width, settings.height, monitor_dpi(monitor), work_area);
  if (!settings.centered)
    placed = {work_area.left, work_area.top, work_area.left + placed.width(),
              work_area.top + placed.height()};
  std::wstring title = platform::win32::to_wide(settings.title);
  host.window = ::CreateWindowExW(0, k_window_class, title.c_str(), window_style(settings, host.maximizable),
                                  placed.left, placed.top, placed.width(), placed.height(), nullptr, nullptr,
                                  instance, &host);
  if (host.window == nullptr) return Error("cannot create the window", platform::last_os_error());
  host.window_alive = true;
  host.taskbar_created = ::RegisterWindowMessageW(L"TaskbarCreated");
  let_explorer_reach(host);
  if (settings.visible) {
    ::ShowWindow(host.window, SW_SHOWNORMAL);
    if (settings.focus) ::SetForegroundWindow(host.window);
  }
  return ok();
}

// The queue runs from a message posted to the window; a message posted to a
// window that is gone is dropped with it, so nothing is left to withdraw.
LoopWaker window_message_waker(Win32Host::Impl& host) {
  // The handle is copied, so waking the loop does not read the Impl. The window must therefore
  // exist before the waker is made.
  HWND window = host.window;
  return LoopWaker{[window] { ::PostMessageW(window, k_run_queue_message, 0, 0); }, [] {}};
}

std::string current_folder_text() {
  // The error_code overload reports failure without throwing; an unreadable folder becomes an
  // empty string and the start is still forwarded.
  std::error_code failure;
  std::filesystem::path folder = std::filesystem::current_path(failure);
  return failure ? std::string() : text::path_to_utf8(folder);
}

}  // namespace

void raise_main_window(Win32Host::Impl& host) {
  if (host.window == nullptr) return;
  ::ShowWindow(host.window, ::IsIconic(host.window) ? SW_RESTORE : SW_SHOW);
  ::SetForegroundWindow(host.window);
}

void Win32Host::Impl::tell(const std::string& message) {
  std::cerr << message << '\n';
  if (options.report_failure) return options.report_failure(message);
  std::wstring text = platform::win32::to_wide(message);
  std::wstring title = platform::win32::to_wide(context.window.title);
  ::MessageBoxW(window, text.c_str(), title.c_str(), MB_OK | MB_ICONERROR);
}

void Win32Host::Impl::fail(const std::string& message, int code) {
  if (exit_code) return;  // the run ends already: one reason is enough
  exit_code = code;
  tell(message);
  ::PostQuitMessage(code);
}

Win32Host::Win32Host(const context::AppContext& context, Win32HostOptions options)
    : m_impl(std::make_unique<Impl>(*this, context, std::move(options))) {}

Win32Host::~Win32Host() = default;

void Win32Host::set_invoke_handler(InvokeHandler handler) {
  m_impl->on_invoke = std::move(handler);
}

void Win32Host::set_second_instance_handler(SecondInstanceHandler handler) {
  m_impl->on_second_instance = std::move(handler);
}

void Win32Host::set_close_request_handler(std::function<void()> handler) {
  m_impl->on_close_request = std::move(handler);
}

int Win32Host::run(std::function<Result<void>(Host&)> setup) {
  Impl& host = *m_impl;
  host.setup = std::move(setup);
  std::vector<std::string> args =
      host.options.args.empty() ? std::vector<std::string>{"lklauncher"} : host.options.args;

  std::optional<SingleInstance> guard;
  if (!host.options.instance_name.empty()) {
    Result<SingleInstance> claimed = SingleInstance::claim(host.options.instance_name);
    if (!claimed) {
      std::cerr << Error("the launcher runs without its single-instance guard", claimed.error()).chain()
                << '\n';
    } else if (!claimed->is_first()) {
      // The first instance may bring its window to the front only when this
      // process, which holds the foreground, lets it.
      ::AllowSetForegroundWindow(ASFW_ANY);
      Result<void> forwarded =
          claimed->forward(InstanceStart{args, current_folder_text()}, host.options.forward_timeout);
      if (forwarded) return 0;
      host.tell(Error("The launcher is already running but does not answer. Close it (or end it in the Task "
                      "Manager) and start the launcher again.",
                      forwarded.error())
                    .chain());
      return 1;
    } else {
      guard.emplace(std::move(*claimed));
    }
  }

  HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  enable_dpi_awareness();
  if (Result<void> webview2 = start_webview2(host); !webview2) {
    host.fail(webview2.error().chain());
  } else if (Result<void> window = create_main_window(host); !window) {
    host.fail(window.error().chain());
  } else {
    host.queue->open(window_message_waker(host));
    if (guard) {
      std::shared_ptr<MainQueue> queue = host.queue;
      Result<void> listening = guard->listen([queue, &host](InstanceStart start) {
        bool posted = queue->post([&host, start = std::move(start)] {
          raise_main_window(host);
          if (host.on_second_instance) host.on_second_instance(start.args, start.cwd);
        });
        (void)posted;  // after the loop has ended the start has nobody to go to
      });
      if (!listening) std::cerr << listening.error().chain() << '\n';
    }
    create_page_view(host);
  }

  MSG message{};
  int status = 0;
  for (;;) {
    BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) {
      status = static_cast<int>(message.wParam);
      break;
    }
    if (got < 0) {
      status = 1;
      break;
    }
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }

  guard.reset();  // no start arrives any more
  host.queue->close();
  close_page_view(host);
  remove_tray(host);
  if (host.window != nullptr) ::DestroyWindow(host.window);
  host.window = nullptr;
  host.window_alive = false;
  if (host.icon != nullptr) ::DestroyIcon(host.icon);
  host.icon = nullptr;
  if (SUCCEEDED(com)) ::CoUninitialize();
  return host.exit_code.value_or(status);
}

Result<void> Win32Host::emit(std::string_view event, std::string_view payload_json) {
  if (Result<json::Value> payload = json::parse(payload_json); !payload) {
    return Error("the event's payload is not JSON", payload.error());
  }
  if (!m_impl->window_alive) return Error("there is no window to send the event to");
  json::Writer out;
  out.begin_object();
  out.key("kind");
  out.string("event");
  out.key("event");
  out.string(event);
  out.key("payload");
  out.string(payload_json);
  out.end_object();
  return call_on_main<void>(*m_impl->queue, [this, message = out.take()]() -> Result<void> {
    if (m_impl->window == nullptr) return Error("there is no window to send the event to");
    send_event_to_page(*m_impl, message);
    return ok();
  });
}

void Win32Host::post_to_main(std::function<void()> work) {
  bool posted = m_impl->queue->post(std::move(work));
  (void)posted;  // after the loop has ended there is no main thread to run it
}

Result<void> Win32Host::show_window() {
  return call_on_main<void>(*m_impl->queue, [this]() -> Result<void> {
    if (m_impl->window == nullptr) return no_window();
    raise_main_window(*m_impl);
    return ok();
  });
}

Result<void> Win32Host::hide_window() {
  return call_on_main<void>(*m_impl->queue, [this]() -> Result<void> {
    if (m_impl->window == nullptr) return no_window();
    ::ShowWindow(m_impl->window, SW_HIDE);
    return ok();
  });
}

Result<void> Win32Host::minimize_window() {
  return call_on_main<void>(*m_impl->queue, [this]() -> Result<void> {
    if (m_impl->window == nullptr) return no_window();
    ::ShowWindow(m_impl->window, SW_MINIMIZE);
    return ok();
  });
}

Result<void> Win32Host::close_window() {
  return call_on_main<void>(*m_impl->queue, [this]() -> Result<void> {
    if (m_impl->window == nullptr) return no_window();
    m_impl->closing = true;
    ::PostMessageW(m_impl->window, WM_CLOSE, 0, 0);
    return ok();
  });
}

bool Win32Host::is_window_visible() {
  Result<bool> visible = call_on_main<bool>(*m_impl->queue, [this]() -> Result<bool> {
    return m_impl->window != nullptr && ::IsWindowVisible(m_impl->window) != FALSE;
  });
  // A call that cannot be run on the main thread counts as not visible.
  return visible.value_or(false);
}

Result<void> Win32Host::set_maximizable(bool maximizable) {
  return call_on_main<void>(*m_impl->queue, [this, maximizable]() -> Result<void> {
    if (m_impl->window == nullptr) return no_window();
    // The flag is stored as well as applied, because window_procedure() reads it to refuse the
    // maximize command.
    m_impl->maximizable = maximizable;
    apply_maximizable(*m_impl);
    return ok();
  });
}

// Both steps run as queued work because PostQuitMessage ends the loop of the thread that calls it.
// The window is left for the teardown in run().
void Win32Host::exit(int code) {
  post_to_main([this, code] {
    m_impl->exit_code = code;
    ::PostQuitMessage(code);
  });
}

}  // namespace lk::shell::win32
