# QCustomPlot as the Windows toolchain has it: a static library and its header beside Qt's.
find_package(Qt6 REQUIRED COMPONENTS Widgets PrintSupport)
if(NOT TARGET QCustomPlotQt6::QCustomPlotQt6)
    add_library(QCustomPlotQt6::QCustomPlotQt6 STATIC IMPORTED)
    set_target_properties(QCustomPlotQt6::QCustomPlotQt6 PROPERTIES
        IMPORTED_LOCATION ${QT6_INSTALL_PREFIX}/lib/libqcustomplot.a
        INTERFACE_INCLUDE_DIRECTORIES ${QT6_INSTALL_PREFIX}/include/qcustomplot
        INTERFACE_LINK_LIBRARIES "Qt6::Widgets;Qt6::PrintSupport")
endif()
set(QCustomPlotQt6_FOUND TRUE)
