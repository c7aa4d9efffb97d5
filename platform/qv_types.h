#pragma once
// The few scalar types the program's message and drawing interfaces are written in.
#include <cstdint>

using UINT = unsigned int;
using WPARAM = std::uintptr_t;  // pointer-sized: carries a pointer or a number
using LPARAM = std::intptr_t;   // pointer-sized: carries a pointer or a number
using LRESULT = std::intptr_t;
using COLORREF = std::uint32_t;  // 0x00BBGGRR

constexpr COLORREF RGB(int r, int g, int b) {
  return COLORREF(r & 0xFF) | (COLORREF(g & 0xFF) << 8) | (COLORREF(b & 0xFF) << 16);
}

template <typename T>
WPARAM AsWParam(T* p) { return reinterpret_cast<WPARAM>(p); }
template <typename T>
LPARAM AsLParam(T* p) { return reinterpret_cast<LPARAM>(p); }
template <typename T>
T* FromParam(std::uintptr_t v) { return reinterpret_cast<T*>(v); }
template <typename T>
T* FromParam(std::intptr_t v) { return reinterpret_cast<T*>(v); }
