#pragma once
// g++ ships coroutines in <coroutine>; Emscripten's libc++ (clang 14) only as
// <experimental/coroutine>. Everything in the engine names them through rf::coro.
#if defined(__clang__) && __has_include(<experimental/coroutine>) && !__has_include(<coroutine>)
#include <experimental/coroutine>
namespace rf::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
} // namespace rf::coro
#elif defined(__clang__) && __has_include(<experimental/coroutine>) && defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
#include <experimental/coroutine>
namespace rf::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
} // namespace rf::coro
#else
#include <coroutine>
namespace rf::coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
} // namespace rf::coro
#endif
