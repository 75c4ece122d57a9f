# wendle's fuzz targets; sources beside this file, seeds in fuzz/corpus/<name>/.
quarnel_add_fuzzer(wendle_interpreter ${CMAKE_CURRENT_LIST_DIR}/interpreter.cpp LIBS wendle_core)
quarnel_add_fuzzer(wendle_captions ${CMAKE_CURRENT_LIST_DIR}/captions.cpp LIBS wendle_core)
quarnel_add_fuzzer(wendle_exe_tables ${CMAKE_CURRENT_LIST_DIR}/exe_tables.cpp LIBS wendle_core)
quarnel_add_fuzzer(wendle_save ${CMAKE_CURRENT_LIST_DIR}/save.cpp LIBS wendle_core)
