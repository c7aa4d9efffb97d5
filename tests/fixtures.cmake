# The video fixtures (fixture streams, frame records made from them, a live
# site whose camera flashes): one library without GoogleTest that the video
# tests and the video benchmarks link.
file(GLOB video_fixtures CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/video/*_fixture.cpp)
add_library(karv_video_test_fixtures STATIC ${video_fixtures})
target_link_libraries(karv_video_test_fixtures PUBLIC QV_VideoCore karv_dvrsim_lib karv_sound_probe
                      PRIVATE karv_options)
target_include_directories(karv_video_test_fixtures PUBLIC ${CMAKE_SOURCE_DIR}/tests/video)
target_compile_definitions(karv_video_test_fixtures PRIVATE
  KARV_SOURCE_DIR="${CMAKE_SOURCE_DIR}" KARV_PROGRAM_DIR="${KARV_PROGRAM_DIR}")

# The backup player's recording maker (.264 files from the fixture streams):
# linked by the backup player tests and the conversion benchmark.
add_library(karv_backupplayer_test_fixtures STATIC ${CMAKE_SOURCE_DIR}/tests/backupplayer/recording_fixture.cpp)
target_link_libraries(karv_backupplayer_test_fixtures PUBLIC QV_VideoCore karv_dvrsim_lib PRIVATE karv_options)
target_include_directories(karv_backupplayer_test_fixtures PUBLIC ${CMAKE_SOURCE_DIR}/tests/backupplayer)
target_compile_definitions(karv_backupplayer_test_fixtures PRIVATE KARV_SOURCE_DIR="${CMAKE_SOURCE_DIR}")

# The programs that tests and benchmarks run beside them: the one way to
# start a child process, and an X server of their own.
add_library(karv_test_processes STATIC
  ${CMAKE_SOURCE_DIR}/tests/support/child_process.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/x_server.cpp)
target_link_libraries(karv_test_processes PUBLIC Qt6::Core PRIVATE karv_options)
target_include_directories(karv_test_processes PUBLIC ${CMAKE_SOURCE_DIR}/tests/support)

# Listening to the program's sound: a private sound server, a recorder of its
# sink, test tones handed over at a DVR's pace (the simulator's sound coder)
# and the reading of tones (tests and the sound-delay benchmark).
add_library(karv_sound_probe STATIC
  ${CMAKE_SOURCE_DIR}/tests/support/sound_server.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/sound_recorder.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/audio_feed.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/tone_track.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/control_thread.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/listening_control.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/listening_verdict.cpp)
# Its threads on the sound's way are named as the program names its own.
target_link_libraries(karv_sound_probe PUBLIC karv_dvrsim_lib karv_test_processes Threads::Threads
                      PRIVATE qv_platform karv_options)
target_include_directories(karv_sound_probe PUBLIC ${CMAKE_SOURCE_DIR}/tests/support)
