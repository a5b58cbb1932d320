# The directions of the areas, proved: each probe compiles one include with
# the include folders an area's own sources get (its folders, those of the
# areas it links, Qt's) and expects it to fail, or, for an allowed include, to
# compile, which proves the probe itself. Run by ctest -L areas.
set(rzk_probe_dir ${CMAKE_BINARY_DIR}/area_probes)

function(rzk_area_probe name area expect include)
  set(dirs "$<TARGET_PROPERTY:${area},INCLUDE_DIRECTORIES>")
  set(defs "$<TARGET_PROPERTY:${area},COMPILE_DEFINITIONS>")
  file(GENERATE OUTPUT ${rzk_probe_dir}/${name}.cpp CONTENT "#include ${include}\n")
  file(GENERATE OUTPUT ${rzk_probe_dir}/${name}.args
       CONTENT "$<$<BOOL:${dirs}>:-I$<JOIN:${dirs},\n-I>>\n$<$<BOOL:${defs}>:-D$<JOIN:${defs},\n-D>>\n")
  add_test(NAME areas_${name}
           COMMAND ${CMAKE_COMMAND} -DCOMPILER=${CMAKE_CXX_COMPILER} -DPROBE=${rzk_probe_dir}/${name}
                   -DEXPECT=${expect} -P ${CMAKE_SOURCE_DIR}/tests/areas/probe.cmake)
  set_tests_properties(areas_${name} PROPERTIES LABELS areas TIMEOUT 60)
endfunction()

# The link area: no window's header, no Gui or Widgets header by any path.
rzk_area_probe(link_alerts rzk_link fail "\"ui/controls/alerts.h\"")
rzk_area_probe(link_widget rzk_link fail "<QWidget>")
rzk_area_probe(link_widget_by_root rzk_link fail "<QtWidgets/QWidget>")
rzk_area_probe(link_gui_by_root rzk_link fail "<QtGui/QColor>")
rzk_area_probe(link_core rzk_link pass "<QtCore/QObject>\n#include \"protocol/frame.h\"\n#include \"serial/bcport.h\"")
# Protocol and serial include nothing of the others.
rzk_area_probe(protocol_serial rzk_protocol fail "\"serial/bcport.h\"")
rzk_area_probe(protocol_link rzk_protocol fail "\"link/rzk_link.h\"")
# No window includes another window's header.
rzk_area_probe(wells_main rzk_ui_wells fail "\"ui/main/main_window.h\"")
rzk_area_probe(ftp_wells rzk_ui_ftp fail "\"ui/settings/wells/well_window.h\"")
rzk_area_probe(main_ftp rzk_ui_main fail "\"ui/settings/ftp/ftp_window.h\"")
rzk_area_probe(record_main rzk_record fail "\"ui/main/main_window.h\"")
rzk_area_probe(ftp_allowed rzk_ui_ftp pass
               "\"ui/settings/ftp/ftp_window.h\"\n#include \"ui/settings/settings_window.h\"\n#include \"link/rzk_link.h\"")
