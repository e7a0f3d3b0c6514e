# Python suites that drive the real client against a peer on the protocol's ports (700/701 and
# 127.0.0.2): they run inside scripts/with-netns.sh (directly as root, else in a private network
# namespace) and take the "ports700" lock, so no two of them use the ports at once.
find_program(MIRELO_PYTHON3 python3 HINTS /usr/bin NO_DEFAULT_PATH)
if(NOT MIRELO_PYTHON3)
  find_program(MIRELO_PYTHON3 python3)
endif()

# mirelo_python_test(NAME <ctest name> MODULE <unittest module> [TIMEOUT <s>])
function(mirelo_python_test)
  cmake_parse_arguments(T "" "NAME;MODULE;TIMEOUT" "" ${ARGN})
  if(NOT MIRELO_PYTHON3 OR NOT TARGET mirelo OR NOT TARGET mirelo-peer)
    return()
  endif()
  # They drive the client through its test-control channel, which only test builds link.
  if(NOT MIRELO_TEST_CONTROL)
    message(STATUS "MIRELO_TEST_CONTROL is off: ${T_NAME} is not registered")
    return()
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  add_test(NAME ${T_NAME}
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/with-netns.sh ${MIRELO_PYTHON3} -m unittest -v ${T_MODULE}
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  if(MIRELO_SANITIZE)
    set(sanitized 1)
  else()
    set(sanitized 0)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES
    TIMEOUT ${T_TIMEOUT}
    RESOURCE_LOCK ports700
    LABELS "e2e"
    ENVIRONMENT "MIRELO_BIN=$<TARGET_FILE:mirelo>;MIRELO_PEER_BIN=$<TARGET_FILE:mirelo-peer>;MIRELO_SANITIZED=${sanitized};PYTHONPATH=${PROJECT_SOURCE_DIR}/tests/support;PYTHONDONTWRITEBYTECODE=1")
endfunction()
