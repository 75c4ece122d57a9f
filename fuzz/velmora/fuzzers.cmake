# velmora's fuzz targets; sources beside this file, seeds in fuzz/corpus/<name>/.
quarnel_add_fuzzer(velmora_font ${CMAKE_CURRENT_LIST_DIR}/font.cpp LIBS velmora_core)
quarnel_add_fuzzer(velmora_save_body ${CMAKE_CURRENT_LIST_DIR}/save_body.cpp LIBS velmora_core)
quarnel_add_fuzzer(velmora_stage_text ${CMAKE_CURRENT_LIST_DIR}/stage_text.cpp LIBS velmora_core)
quarnel_add_fuzzer(velmora_image_translation_index ${CMAKE_CURRENT_LIST_DIR}/image_translation_index.cpp LIBS velmora_core)
quarnel_add_fuzzer(velmora_chunk_archive ${CMAKE_CURRENT_LIST_DIR}/chunk_archive.cpp LIBS velmora_core)
quarnel_add_fuzzer(velmora_chunk_image ${CMAKE_CURRENT_LIST_DIR}/chunk_image.cpp LIBS velmora_core)
quarnel_add_fuzzer(velmora_sound_tables ${CMAKE_CURRENT_LIST_DIR}/sound_tables.cpp LIBS velmora_core)
