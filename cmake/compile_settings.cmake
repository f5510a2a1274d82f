# The compile settings of every build of the project, native, fuzz and web alike: the
# language, the warnings, warnings as errors, and the sanitizers.
#   ZRVL_WARNINGS_AS_ERRORS  ON makes every warning an error (CI sets it)
#   ZRVL_SANITIZE            sanitizers for everything, as -fsanitize takes them, e.g.
#                            "address,undefined"; empty for none
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE Release)
endif()

option(ZRVL_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" OFF)
set(ZRVL_SANITIZE "" CACHE STRING "Sanitizers for every target, as -fsanitize= takes them (empty: none)")

add_compile_options(-Wall -Wextra -Wpedantic -Wshadow)
if(EMSCRIPTEN)
  # The web module: small and fast, with no exceptions or run-time types to carry.
  set(CMAKE_CXX_FLAGS_RELEASE "-O3")
  add_compile_options(-fno-exceptions -fno-rtti)
endif()
if(ZRVL_WARNINGS_AS_ERRORS)
  add_compile_options(-Werror)
endif()
if(ZRVL_SANITIZE)
  add_compile_options(-fsanitize=${ZRVL_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${ZRVL_SANITIZE})
endif()

# The core's layers are held to conversions said out loud: every narrowing or change of
# sign is written as a cast, so that the machine's 16-bit arithmetic is visible.
set(ZRVL_CORE_WARNINGS -Wconversion -Wsign-conversion)
