# The window's widget tests, headless.
vorn_test(example_tests ${CMAKE_CURRENT_LIST_DIR} DEPS vorn_qt_test_main vorn_example Qt6::Test)

# One run of the real window on an Xvfb display with real input; the screenshot it takes is
# left in the build folder.
add_executable(example_display_test ${CMAKE_CURRENT_LIST_DIR}/xvfb/WindowOnDisplayTest.cpp)
target_link_libraries(example_display_test PRIVATE vorn_example Qt6::Test GTest::gtest)
target_include_directories(example_display_test PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(example_display_test PRIVATE
                           VORN_SCREENSHOT_PATH="${CMAKE_BINARY_DIR}/example-window.png"
                           VORN_OPEN_SCREENSHOT_PATH="${CMAKE_BINARY_DIR}/example-open-file.png")
add_test(NAME example_window_on_display
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/xvfb/RunOnDisplay.sh $<TARGET_FILE:example_display_test>)
set_tests_properties(example_window_on_display PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600)

# Not a test: walks the window through its states and saves a picture of each (see the file).
add_executable(example_window_tour ${CMAKE_CURRENT_LIST_DIR}/tour/WindowTour.cpp)
target_link_libraries(example_window_tour PRIVATE vorn_example Qt6::Test)
target_include_directories(example_window_tour PRIVATE ${PROJECT_SOURCE_DIR})

# The real program ends normally on SIGTERM and SIGINT.
add_test(NAME example_terminate_ends_normally
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/TerminateEndsNormally.sh $<TARGET_FILE:vornexample>)
set_tests_properties(example_terminate_ends_normally PROPERTIES TIMEOUT 60)
