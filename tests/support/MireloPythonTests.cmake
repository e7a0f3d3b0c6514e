# Python suites that drive the real client against a peer on the protocol's ports (700/701 and
# 127.0.0.2): they run inside scripts/with-netns.sh, each in a private network namespace of its
# own, so they run side by side. Only where no namespace can be had (root without unshare) do they
# use the machine's own ports: there they take the "ports700" lock, so no two of them meet.
find_program(MIRELO_PYTHON3 python3 HINTS /usr/bin NO_DEFAULT_PATH)
if(NOT MIRELO_PYTHON3)
  find_program(MIRELO_PYTHON3 python3)
endif()

# Whether scripts/with-netns.sh gives a network namespace whose only interface is lo; asked once a
# configure run.
function(mirelo_netns_private out)
  get_property(known GLOBAL PROPERTY MIRELO_NETNS_PRIVATE SET)
  if(NOT known)
    execute_process(COMMAND ${PROJECT_SOURCE_DIR}/scripts/with-netns.sh cat /proc/net/dev
      OUTPUT_VARIABLE dev ERROR_QUIET RESULT_VARIABLE rc)
    set(private OFF)
    if(rc EQUAL 0)
      string(REGEX MATCHALL "\n *[^ :\n]+:" names "${dev}")
      string(REGEX REPLACE "[\n :]" "" names "${names}")
      if(names STREQUAL "lo")
        set(private ON)
      endif()
    endif()
    message(STATUS "Python suites in private network namespaces: ${private}")
    set_property(GLOBAL PROPERTY MIRELO_NETNS_PRIVATE ${private})
  endif()
  get_property(private GLOBAL PROPERTY MIRELO_NETNS_PRIVATE)
  set(${out} ${private} PARENT_SCOPE)
endfunction()

# mirelo_python_test(NAME <ctest name> MODULE <unittest module> [TIMEOUT <s>] [PER_ROW])
# PER_ROW: one ctest entry per test method, <name>.<method without test_>, listed at configure
# time (a changed suite file configures again), so that ctest spreads a suite's rows over its jobs;
# TIMEOUT is then each row's.
function(mirelo_python_test)
  cmake_parse_arguments(T "PER_ROW" "NAME;MODULE;TIMEOUT" "" ${ARGN})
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
  set(support ${PROJECT_SOURCE_DIR}/tests/support)
  set(env PYTHONPATH=${support} PYTHONDONTWRITEBYTECODE=1)
  if(T_PER_ROW)
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.py ${support}/*.py)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${sources})
    execute_process(COMMAND ${CMAKE_COMMAND} -E env ${env} ${MIRELO_PYTHON3} ${support}/list_rows.py ${T_MODULE}
      WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
      OUTPUT_VARIABLE rows ERROR_VARIABLE error RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "cannot list the rows of ${T_MODULE}:\n${error}")
    endif()
    string(REGEX REPLACE "\n$" "" rows "${rows}")
    string(REPLACE "\n" ";" rows "${rows}")
  else()
    set(rows ${T_MODULE})
  endif()

  set(sanitized 0)
  if(MIRELO_SANITIZE)
    set(sanitized 1)
  endif()
  mirelo_netns_private(private)
  foreach(row ${rows})
    set(name ${T_NAME})
    if(T_PER_ROW)
      string(REGEX REPLACE "^.*\\.(test_)?" "" method "${row}")
      set(name ${T_NAME}.${method})
    endif()
    add_test(NAME ${name}
      COMMAND ${PROJECT_SOURCE_DIR}/scripts/with-netns.sh ${MIRELO_PYTHON3} -m unittest -v ${row}
      WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
    set_tests_properties(${name} PROPERTIES
      TIMEOUT ${T_TIMEOUT}
      LABELS "e2e"
      ENVIRONMENT "MIRELO_FIGURES=${CMAKE_BINARY_DIR}/figures.txt;MIRELO_BIN=$<TARGET_FILE:mirelo>;MIRELO_PEER_BIN=$<TARGET_FILE:mirelo-peer>;MIRELO_SANITIZED=${sanitized};${env}")
    if(T_PER_ROW)
      # unittest's line for a row it skipped (not root, no namespace): ctest reports it as skipped.
      set_tests_properties(${name} PROPERTIES SKIP_REGULAR_EXPRESSION "\\.\\.\\. skipped ")
    endif()
    if(NOT private)
      set_tests_properties(${name} PROPERTIES RESOURCE_LOCK ports700)
    endif()
  endforeach()
endfunction()
