#pragma once

// The program's reverse-DNS application id: the name of its desktop entry,
// icons and metadata, and of its folder under the user's configuration home.
inline constexpr char ApplicationId[] = QUILTO_APP_ID;

// The file that the install step (`cmake --install`, the package) leaves
// under the data folder, as a path from the folder of the executable
// ("../share/quilto/installed"): a program that finds it there is installed.
inline constexpr char InstallMarker[] = QUILTO_INSTALL_MARKER;
