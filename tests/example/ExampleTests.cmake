# The window's widget tests, headless.
vorn_test(example_tests ${CMAKE_CURRENT_LIST_DIR} DEPS vorn_qt_test_main vorn_example Qt6::Test)
