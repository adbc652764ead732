// What the processor offers beyond what the build assumes, asked once.
#pragma once

namespace kobu {

#if defined(__x86_64__) && defined(__GNUC__)
inline bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

inline bool HasPopcnt() {
  static const bool has = __builtin_cpu_supports("popcnt");
  return has;
}
#endif

}  // namespace kobu
