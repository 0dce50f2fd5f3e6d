#pragma once

// The program's reverse-DNS application id: the name of its desktop entry,
// icons and metadata, and of its folder under the user's configuration home.
inline constexpr char ApplicationId[] = QUILTO_APP_ID;
