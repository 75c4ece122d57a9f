# brimlock's fuzz targets; sources beside this file, seeds in fuzz/corpus/<name>/.
quarnel_add_fuzzer(brimlock_archive ${CMAKE_CURRENT_LIST_DIR}/archive.cpp LIBS brimlock_core)
quarnel_add_fuzzer(brimlock_resources ${CMAKE_CURRENT_LIST_DIR}/resources.cpp LIBS brimlock_core)
quarnel_add_fuzzer(brimlock_animation ${CMAKE_CURRENT_LIST_DIR}/animation.cpp LIBS brimlock_core)
quarnel_add_fuzzer(brimlock_hmp ${CMAKE_CURRENT_LIST_DIR}/hmp.cpp LIBS brimlock_core)
quarnel_add_fuzzer(brimlock_mux ${CMAKE_CURRENT_LIST_DIR}/mux.cpp LIBS brimlock_core)
quarnel_add_fuzzer(brimlock_lipsync ${CMAKE_CURRENT_LIST_DIR}/lipsync.cpp LIBS brimlock_core)
quarnel_add_fuzzer(brimlock_thumbnail ${CMAKE_CURRENT_LIST_DIR}/thumbnail.cpp LIBS brimlock_core)
quarnel_add_fuzzer(brimlock_scripts ${CMAKE_CURRENT_LIST_DIR}/scripts.cpp LIBS brimlock_core)
