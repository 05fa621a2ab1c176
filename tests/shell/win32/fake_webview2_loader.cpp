// Answers as WebView2Loader.dll does where no WebView2 Runtime is installed.
#include <windows.h>

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE
    CreateCoreWebView2EnvironmentWithOptions(PCWSTR, PCWSTR, IUnknown*, IUnknown*) {
  return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
}
