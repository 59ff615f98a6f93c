# The Windows build, cross-compiled here with the static Qt of the MinGW-w64 toolchain
# (scripts/build-windows.sh configures it).

# Everything inside the .exe: the C and C++ runtimes too, so no DLL needs to stand beside it. Qt was
# compiled with the stack protector, and its objects call into it.
add_compile_options(-fstack-protector-strong)
add_link_options(-static -fstack-protector-strong)

# The programs stand at the top of the zip, beside their README.
set(CMAKE_INSTALL_BINDIR .)

# QCustomPlot is a static library beside Qt, with no CMake package of its own: the one here names it.
set(QCustomPlotQt6_DIR ${CMAKE_CURRENT_LIST_DIR}/windows CACHE PATH "QCustomPlot for the Windows build")

find_program(ZORVIK_CONVERT convert REQUIRED)
set(ZORVIK_ICON ${CMAKE_BINARY_DIR}/zorvik-configurator.ico)
set(icon_sizes 16 32 48 256)
list(TRANSFORM icon_sizes REPLACE "(.+)" "${PROJECT_SOURCE_DIR}/app/icons/zorvik-configurator-\\1.png"
     OUTPUT_VARIABLE icon_images)
add_custom_command(OUTPUT ${ZORVIK_ICON}
    COMMAND ${ZORVIK_CONVERT} ${icon_images} ${ZORVIK_ICON}
    DEPENDS ${icon_images}
    VERBATIM)
add_custom_target(zorvik_icon DEPENDS ${ZORVIK_ICON})

# zorvik_windows_resource(<target> <description>): the program's icon and version resource.
function(zorvik_windows_resource target description)
    set(ZORVIK_RC_NAME ${target})
    set(ZORVIK_RC_DESCRIPTION "${description}")
    set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/program.rc.in ${rc} @ONLY)
    target_sources(${target} PRIVATE ${rc})
    set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${ZORVIK_ICON})
    add_dependencies(${target} zorvik_icon)
endfunction()
