# Sources that cannot share a unity batch with others, as paths from the top of
# the source tree, and targets that are compiled file by file. Adding a line
# here is the quick mend for a unity collision in merged code (two files with
# the same name in an anonymous namespace, say); the lasting one is a distinct name.
set(QUARNEL_UNITY_SKIP_FILES
  host/common/winexe_ne.cpp
  host/common/winexe_pe.cpp
  host/graphics/builtin_font_8x16.cpp
  host/graphics/wincursor.cpp
  host/image/pict.cpp
  host/image/png.cpp
  engines/velmora/font.cpp
)
set(QUARNEL_UNITY_SKIP_TARGETS
)
