# qorv2's fuzz targets; sources beside this file, seeds in fuzz/corpus/<name>/.
quarnel_add_fuzzer(qorv2_resource_file ${CMAKE_CURRENT_LIST_DIR}/resource_file.cpp LIBS qorv2_core)
quarnel_add_fuzzer(qorv2_pictures ${CMAKE_CURRENT_LIST_DIR}/pictures.cpp LIBS qorv2_core)
quarnel_add_fuzzer(qorv2_anim_blob ${CMAKE_CURRENT_LIST_DIR}/anim_blob.cpp LIBS qorv2_core)
quarnel_add_fuzzer(qorv2_strings ${CMAKE_CURRENT_LIST_DIR}/strings.cpp LIBS qorv2_core)
quarnel_add_fuzzer(qorv2_amiga_archive ${CMAKE_CURRENT_LIST_DIR}/amiga_archive.cpp LIBS qorv2_core)
quarnel_add_fuzzer(qorv2_amiga_records ${CMAKE_CURRENT_LIST_DIR}/amiga_records.cpp LIBS qorv2_core)
quarnel_add_fuzzer(qorv2_executor ${CMAKE_CURRENT_LIST_DIR}/executor.cpp LIBS qorv2_core)
quarnel_add_fuzzer(qorv2_world_records ${CMAKE_CURRENT_LIST_DIR}/world_records.cpp LIBS qorv2_core)
