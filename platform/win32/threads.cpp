// Threads, waiting and sleeping over std::thread. A thread handle owns the thread until
// CloseHandle; a handle closed before its thread ends detaches it, as Windows lets it run on.
#include <windows.h>

#include <pthread.h>
#include <sched.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

struct ThreadHandle {
  std::thread thread;
  std::mutex mutex;
  std::condition_variable finished_cv;
  bool finished = false;
};

}  // namespace

extern "C" HANDLE CreateThread(void*, SIZE_T, LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD,
                               LPDWORD threadId) {
  if (!start) return nullptr;
  auto* handle = new ThreadHandle;
  handle->thread = std::thread([handle, start, parameter] {
    start(parameter);
    std::lock_guard<std::mutex> lock(handle->mutex);
    handle->finished = true;
    handle->finished_cv.notify_all();
  });
  if (threadId) *threadId = static_cast<DWORD>(std::hash<std::thread::id>()(handle->thread.get_id()));
  return handle;
}

extern "C" BOOL SetThreadPriority(HANDLE thread, int priority) {
  auto* handle = static_cast<ThreadHandle*>(thread);
  if (!handle) return FALSE;
  if (priority >= THREAD_PRIORITY_TIME_CRITICAL) {
    // Best effort: real-time scheduling needs privileges most users lack; the thread runs on regardless.
    sched_param param{};
    param.sched_priority = sched_get_priority_max(SCHED_FIFO);
    pthread_setschedparam(handle->thread.native_handle(), SCHED_FIFO, &param);
  }
  return TRUE;
}

extern "C" DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds) {
  auto* handle = static_cast<ThreadHandle*>(object);
  if (!handle) return WAIT_TIMEOUT;
  std::unique_lock<std::mutex> lock(handle->mutex);
  if (milliseconds == INFINITE) {
    handle->finished_cv.wait(lock, [handle] { return handle->finished; });
  } else if (!handle->finished_cv.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                           [handle] { return handle->finished; })) {
    return WAIT_TIMEOUT;
  }
  return WAIT_OBJECT_0;
}

extern "C" BOOL CloseHandle(HANDLE object) {
  auto* handle = static_cast<ThreadHandle*>(object);
  if (!handle) return FALSE;
  bool finished;
  {
    std::lock_guard<std::mutex> lock(handle->mutex);
    finished = handle->finished;
  }
  if (finished) {
    handle->thread.join();
    delete handle;
  } else {
    // The thread still runs: let it go and free the handle when it ends.
    handle->thread.detach();
    std::thread([handle] {
      WaitForSingleObject(handle, INFINITE);
      delete handle;
    }).detach();
  }
  return TRUE;
}

extern "C" void Sleep(DWORD milliseconds) {
  if (milliseconds == 0)
    std::this_thread::yield();
  else
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
