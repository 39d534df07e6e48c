# The serial port start-up: the port selection dialog and openPumpPort (Qt Widgets).
# The dialog shares the console's dialog font, dialog units and frames.
if(PUMP_WITH_QT)
  add_library(pump_port_setup STATIC
    port_selection_dialog.cpp
    open_pump_port.cpp
    qt/serial_port_list.cpp
  )
  target_include_directories(pump_port_setup PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/qt)
  target_link_libraries(pump_port_setup PUBLIC Qt6::Widgets pump_serial pump_console_ui)
endif()
