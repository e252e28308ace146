// On Windows, Narrator and NVDA speak a UI Automation notification raised on
// the window. Qt 6.4 keeps its own provider private, so the notification is
// raised on the window's host provider. Both calls are looked up at run time:
// the notification came with Windows 10 1709, and MinGW's headers lack it.
#include <windows.h>
// After windows.h, which it needs.
#include <oleauto.h>
#include <uiautomationcore.h>

#include <QWidget>

#include "outcome_announcement.h"

namespace zuv::app {
namespace {

// From the Windows SDK's UIAutomationCoreApi.h.
constexpr int NOTIFICATION_KIND_ACTION_COMPLETED = 2;
constexpr int NOTIFICATION_PROCESSING_IMPORTANT_MOST_RECENT = 1;

using HostProviderFromHwnd = HRESULT(WINAPI*)(HWND, IRawElementProviderSimple**);
using RaiseNotificationEvent = HRESULT(WINAPI*)(IRawElementProviderSimple*, int, int, BSTR, BSTR);

struct Uia {
    HostProviderFromHwnd host_provider = nullptr;
    RaiseNotificationEvent raise_notification = nullptr;
};

Uia load_uia() {
    HMODULE core = LoadLibraryW(L"UIAutomationCore.dll");
    if (core == nullptr) {
        return {};
    }
    return {reinterpret_cast<HostProviderFromHwnd>(
                reinterpret_cast<void*>(GetProcAddress(core, "UiaHostProviderFromHwnd"))),
            reinterpret_cast<RaiseNotificationEvent>(
                reinterpret_cast<void*>(GetProcAddress(core, "UiaRaiseNotificationEvent")))};
}

}  // namespace

void announce_outcome(QWidget& window, const QString& closing_lines) {
    static const Uia uia = load_uia();
    if (uia.host_provider == nullptr || uia.raise_notification == nullptr) {
        return;
    }
    IRawElementProviderSimple* provider = nullptr;
    const auto hwnd = reinterpret_cast<HWND>(window.window()->winId());
    if (FAILED(uia.host_provider(hwnd, &provider)) || provider == nullptr) {
        return;
    }
    BSTR text = SysAllocString(reinterpret_cast<const wchar_t*>(closing_lines.utf16()));
    // One activity: a newer outcome replaces one not yet spoken.
    BSTR activity = SysAllocString(L"zuv-run-outcome");
    uia.raise_notification(provider, NOTIFICATION_KIND_ACTION_COMPLETED,
                           NOTIFICATION_PROCESSING_IMPORTANT_MOST_RECENT, text, activity);
    SysFreeString(activity);
    SysFreeString(text);
    provider->Release();
}

}  // namespace zuv::app
