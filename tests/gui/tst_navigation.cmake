# The private session bus, one half per platform.
if(WIN32)
  target_sources(tst_navigation PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/PrivateBus_win.cpp)
else()
  target_sources(tst_navigation PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/PrivateBus_unix.cpp)
endif()
# tst_navigation starts a dbus-daemon of its own for the properties request.
if(WIN32)
  set_tests_properties(tst_navigation PROPERTIES TIMEOUT 400) # Wine starts slowly on a busy machine
else()
  set_tests_properties(tst_navigation PROPERTIES TIMEOUT 120)
endif()

# The folder opener against the desktop's real default handler needs an X display: the
# headless platform has no way to start a handler at all.
add_executable(folder_opener_check ${CMAKE_CURRENT_SOURCE_DIR}/folder_opener_check.cpp)
target_link_libraries(folder_opener_check PRIVATE Qt6::Test kronel_testfiles kronel_gui)
find_program(KRONEL_XVFB_RUN xvfb-run)
if(WIN32)
  # Says there why it skips: xdg-open is the Linux desktop's.
  add_test(NAME folder_opener_check COMMAND folder_opener_check)
elseif(KRONEL_XVFB_RUN)
  add_test(NAME folder_opener_check COMMAND ${KRONEL_XVFB_RUN} -a $<TARGET_FILE:folder_opener_check>)
  set_tests_properties(folder_opener_check PROPERTIES TIMEOUT 120
    ENVIRONMENT "QT_QPA_PLATFORM=xcb;TZ=Europe/Berlin;LANG=C.UTF-8;LC_ALL=C.UTF-8")
else()
  message(WARNING "xvfb-run not found: folder_opener_check is not run")
endif()
