# tovik's fuzz targets; sources beside this file, seeds in fuzz/corpus/<name>/.
quarnel_add_fuzzer(tovik_table_file ${CMAKE_CURRENT_LIST_DIR}/table_file.cpp LIBS tovik_core)
quarnel_add_fuzzer(tovik_room_data ${CMAKE_CURRENT_LIST_DIR}/room_data.cpp LIBS tovik_core)
quarnel_add_fuzzer(tovik_cmf ${CMAKE_CURRENT_LIST_DIR}/cmf.cpp LIBS tovik_core)
quarnel_add_fuzzer(tovik_save_payload ${CMAKE_CURRENT_LIST_DIR}/save_payload.cpp LIBS tovik_core)
quarnel_add_fuzzer(tovik_story_frames ${CMAKE_CURRENT_LIST_DIR}/story_frames.cpp LIBS tovik_core)
quarnel_add_fuzzer(tovik_story_scroll ${CMAKE_CURRENT_LIST_DIR}/story_scroll.cpp LIBS tovik_core)
quarnel_add_fuzzer(tovik_college_rooms ${CMAKE_CURRENT_LIST_DIR}/college_rooms.cpp LIBS tovik_core)
quarnel_add_fuzzer(tovik_late_frames ${CMAKE_CURRENT_LIST_DIR}/late_frames.cpp LIBS tovik_core)
