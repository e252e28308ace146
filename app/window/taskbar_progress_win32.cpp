// Windows shows long work on the taskbar button through ITaskbarList3. Qt
// initialises COM (OLE, for drag and drop) on the GUI thread, where this is
// called. A taskbar out of reach (Explorer not running, a shell without one)
// is no error: the window shows the run anyway.
#include <windows.h>
// After windows.h, which it needs.
#include <shobjidl.h>

#include <QWidget>

#include "taskbar_progress.h"

namespace zuv::app {
namespace {

TBPFLAG flag_of(TaskbarMode mode) {
    switch (mode) {
        case TaskbarMode::normal:
            return TBPF_NORMAL;
        case TaskbarMode::paused:
            return TBPF_PAUSED;
        case TaskbarMode::failed:
            return TBPF_ERROR;
        case TaskbarMode::none:
            break;
    }
    return TBPF_NOPROGRESS;
}

ITaskbarList3* make_taskbar() {
    ITaskbarList3* taskbar = nullptr;
    if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                                reinterpret_cast<void**>(&taskbar))) ||
        taskbar == nullptr) {
        return nullptr;
    }
    if (FAILED(taskbar->HrInit())) {
        taskbar->Release();
        return nullptr;
    }
    return taskbar;
}

}  // namespace

void show_on_taskbar(QWidget& window, TaskbarState state) {
    // Made on first use and never released: COM is shut down with Qt, before
    // static objects would let go of it.
    static ITaskbarList3* const taskbar = make_taskbar();
    if (taskbar == nullptr) {
        return;
    }
    const auto hwnd = reinterpret_cast<HWND>(window.window()->winId());
    // A value turns a button without progress to normal: none gets no value.
    if (state.mode != TaskbarMode::none) {
        taskbar->SetProgressValue(hwnd, state.completed, state.total);
    }
    taskbar->SetProgressState(hwnd, flag_of(state.mode));
}

}  // namespace zuv::app
