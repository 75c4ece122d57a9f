# glimmark's fuzz targets; sources beside this file, seeds in fuzz/corpus/<name>/.
quarnel_add_fuzzer(glimmark_resource_pointer ${CMAKE_CURRENT_LIST_DIR}/resource_pointer.cpp LIBS glimmark_core)
quarnel_add_fuzzer(glimmark_decode_scd_data ${CMAKE_CURRENT_LIST_DIR}/decode_scd_data.cpp LIBS glimmark_core)
quarnel_add_fuzzer(glimmark_save_header ${CMAKE_CURRENT_LIST_DIR}/save_header.cpp LIBS glimmark_core)
quarnel_add_fuzzer(glimmark_save_load ${CMAKE_CURRENT_LIST_DIR}/save_load.cpp LIBS glimmark_core)
quarnel_add_fuzzer(glimmark_translations ${CMAKE_CURRENT_LIST_DIR}/translations.cpp LIBS glimmark_core)
quarnel_add_fuzzer(glimmark_palette_events ${CMAKE_CURRENT_LIST_DIR}/palette_events.cpp LIBS glimmark_core)
quarnel_add_fuzzer(glimmark_animation_scripts ${CMAKE_CURRENT_LIST_DIR}/animation_scripts.cpp LIBS glimmark_core)
quarnel_add_fuzzer(glimmark_draw_commands ${CMAKE_CURRENT_LIST_DIR}/draw_commands.cpp LIBS glimmark_core)
