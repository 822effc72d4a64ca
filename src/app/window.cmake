# SPDX-License-Identifier: GPL-3.0-or-later
# The Qt window: a thin layer that owns the controls and wires them to the core.
find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets)
# The archive's day picture writes its PNG itself, to append in place.
find_package(ZLIB REQUIRED)

add_library(quillon_window STATIC
  main_window.cpp main_window_layout.cpp main_window_transmit.cpp main_window_setup.cpp
  image_view.cpp program_settings.cpp radio_group.cpp upper_case_typing.cpp send_box_feed.cpp
  main_window_ptt.cpp ptt_dialog.cpp ending_signal_watch.cpp
  log_menu.cpp plot_saver.cpp sound_devices_dialog.cpp archive_picture.cpp archive_picture_png.cpp
  cursor_blink_timeout.cpp step_driver.cpp
  main_window_read_text.cpp read_text_strip.cpp
  main_window_stacking.cpp stacked_text_line.cpp clock_error_dialog.cpp
  contact_dialog.cpp
  main_window_network.cpp network_link.cpp network_dialog.cpp
  main_window_periods.cpp)
set_target_properties(quillon_window PROPERTIES AUTOMOC ON)
target_compile_definitions(quillon_window PRIVATE QVR_VERSION="${PROJECT_VERSION}")
target_link_libraries(quillon_window PUBLIC quillon_core quillon_qt_platform quillon_hamlib_loader quillon_posix Qt6::Widgets)
target_link_libraries(quillon_window PRIVATE ZLIB::ZLIB)

add_executable(quillonvr main.cpp platform_services.cpp)
target_link_libraries(quillonvr PRIVATE quillon_window quillon_pulse_platform quillon_posix)
target_compile_definitions(quillonvr PRIVATE QVR_DATA_DIR="${QVR_DATA_DIR}")
install(TARGETS quillonvr RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The hamlib module sits beside the program in the build tree and in the
# install's module folder: the two places the program looks.
add_dependencies(quillonvr quillonvr_hamlib_module)
set_target_properties(quillonvr_hamlib_module PROPERTIES LIBRARY_OUTPUT_DIRECTORY $<TARGET_FILE_DIR:quillonvr>)
install(TARGETS quillonvr_hamlib_module LIBRARY DESTINATION ${QVR_HAMLIB_MODULE_INSTALL_DIR})
