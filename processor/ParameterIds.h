#pragma once

// Parameter ids: hosts keep them in projects and automation, so they never change.
namespace ParameterIds
{
inline constexpr const char* gate = "gate";
inline constexpr const char* hiss = "hiss";
inline constexpr const char* tight = "tight";
inline constexpr const char* decimator = "decimator";
inline constexpr const char* tail = "tail";
inline constexpr const char* tailLength = "tailLength";
inline constexpr const char* bypass = "bypass";
} // namespace ParameterIds
