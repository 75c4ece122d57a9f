# tumbry's fuzz targets; sources beside this file, seeds in fuzz/corpus/<name>/.
quarnel_add_fuzzer(tumbry_picture ${CMAKE_CURRENT_LIST_DIR}/picture.cpp LIBS tumbry_core)
quarnel_add_fuzzer(tumbry_dirty_rects ${CMAKE_CURRENT_LIST_DIR}/dirty_rects.cpp LIBS tumbry_core)
quarnel_add_fuzzer(tumbry_keyboard ${CMAKE_CURRENT_LIST_DIR}/keyboard.cpp LIBS tumbry_core)
quarnel_add_fuzzer(tumbry_sequencer ${CMAKE_CURRENT_LIST_DIR}/sequencer.cpp LIBS tumbry_core)
quarnel_add_fuzzer(tumbry_anim ${CMAKE_CURRENT_LIST_DIR}/anim.cpp LIBS tumbry_core)
quarnel_add_fuzzer(tumbry_voc ${CMAKE_CURRENT_LIST_DIR}/voc.cpp LIBS tumbry_core)
quarnel_add_fuzzer(tumbry_interpreter ${CMAKE_CURRENT_LIST_DIR}/interpreter.cpp LIBS tumbry_core)
