# Unity builds of the libraries (GELVARO_UNITY_LIBRARIES).
#
# Files that cannot share a unit with their neighbours, relative to src/: their
# file-level names (helpers, constants, macros) clash with another file's of the
# same folder. A file listed here compiles alone, as before.
set(gelvaro_unity_alone
  anim/channels/keyframe_anim.cpp
  anim/channels/quantised_stream.cpp
  anim/player/head_look.cpp
  audio/audio_event.cpp
  audio/audio_mix.cpp
  audio/cues/goal_cue.cpp
  audio/game_audio.cpp
  automation/grid_data_source.cpp
  automation/zyv_control.cpp
  automation/zyv_create_player.cpp
  automation/zyv_device.cpp
  automation/zyv_gamedata.cpp
  automation/zyv_league_server.cpp
  behaviour/natives_flow.cpp
  behaviour/natives_scalar.cpp
  camera/camera_filter.cpp
  camera/camera_manager.cpp
  camera/camera_rows.cpp
  cmn/ai/actors/actor.cpp
  cmn/ai/bench/bench.cpp
  cmn/ai/checks/body_checks.cpp
  cmn/ai/choreo/choreo_manager.cpp
  cmn/ai/defence/behaviours.cpp
  cmn/ai/director/director_scripts.cpp
  cmn/ai/flow/game_flow.cpp
  cmn/ai/fouls/foul.cpp
  cmn/ai/goalie/goalie_pose.cpp
  cmn/ai/goalie/goalie_save.cpp
  cmn/ai/locomotion/backward_states.cpp
  cmn/ai/locomotion/choreo_glide.cpp
  cmn/ai/match_commands.cpp
  cmn/ai/offence/decision_scoring.cpp
  cmn/ai/puck/puck_carry.cpp
  cmn/ai/puck/puck_physics.cpp
  cmn/ai/puck/puck_pickup.cpp
  cmn/ai/puck/puck_possession.cpp
  cmn/ai/shots/shot_helpers.cpp
  cmn/ai/skaters/ratings.cpp
  cmn/ai/solver/solver.cpp
  cmn/ai/strategy/rush_strategies.cpp
  cmn/ai/strategy/zone_strategies.cpp
  cmn/ai/trajectory/curves.cpp
  cmn/ai/usercontrols/user_controls.cpp
  cmn/db_/db_league_file.cpp
  cmn/feng_support/scripted_commands.cpp
  cmn/gameinterface/executor_proxy.cpp
  cmn/gameinterface/game_executor.cpp
  cmn/league/league.cpp
  cmn/league/league_game_result.cpp
  cmn/league/league_sim.cpp
  cmn/league/records/league_arena.cpp
  cmn/leaguelogic/custom_data_brain.cpp
  cmn/leaguelogic/free_agent_pool.cpp
  cmn/leaguelogic/gm_brain.cpp
  cmn/leaguelogic/retirement.cpp
  cmn/leaguelogic/trade_brain.cpp
  cmn/render_qxgl/actor_figures.cpp
  cmn/render_qxgl/actors_file_manager.cpp
  cmn/render_qxgl/arena_component.cpp
  cmn/render_qxgl/arena_components.cpp
  cmn/render_qxgl/arena_effects.cpp
  cmn/render_qxgl/arena_file_loader.cpp
  cmn/render_qxgl/crowd_figures.cpp
  cmn/render_qxgl/delayed_prim.cpp
  cmn/render_qxgl/face_manager.cpp
  cmn/render_qxgl/glass_controller.cpp
  cmn/render_qxgl/glass_reflection_draw.cpp
  cmn/render_qxgl/glass_reflections.cpp
  cmn/render_qxgl/hockey_scene.cpp
  cmn/render_qxgl/hr_interface.cpp
  cmn/render_qxgl/ice_spray.cpp
  cmn/render_qxgl/light_objects.cpp
  cmn/render_qxgl/player_indicators.cpp
  cmn/render_qxgl/player_uniform.cpp
  cmn/render_qxgl/render_scene.cpp
  cmn/render_qxgl/screen_2d.cpp
  gamemenu/pause_menu.cpp
  gamemenu/pause_save.cpp
  gamemenu/screenshot_request.cpp
  gamemenu/side_menus.cpp
  host/audio/audio_clock.cpp
  host/components/http_front_end.cpp
  host/d3d8/fixed_function.cpp
  host/d3d8/shader_translator.cpp
  host/input/key_names.cpp
  host/modem/modem_line.cpp
  host/system/processor.cpp
  host/system/system.cpp
  lib/cmn/render_qxgl/background_capture.cpp
  lib/cmn/render_qxgl/render_quad.cpp
  lib/cmn/render_qxgl/render_states.cpp
  lib/cmn/render_qxgl/texture_file.cpp
  net/modules/srp_module.cpp
  net/play/setup_record.cpp
  platform/app/frontend.cpp
  platform/app/game.cpp
  platform/files/asyncfile.cpp
  platform/files/file.cpp
  platform/image/font.cpp
  platform/image/shape.cpp
  platform/image/shape_file.cpp
  platform/math/euler.cpp
  platform/math/rand.cpp
  qxgl/caps/caps.cpp
  qxgl/methods/builtin_methods.cpp
  qxgl/methods/skinning.cpp
  qxgl/textures/fail_shape.cpp
  scripts/anim_script_player.cpp
  sound/codecs/adpcm_sources.cpp
  sound/encoders/adpcm_encoder.cpp
  sound/fx/fxunits.cpp
  sound/programs/routines.cpp
  sound/streams/stream_chunks.cpp
  tdb/condition.cpp
  tdb/image_reader.cpp
  tdb/index.cpp
)

# Makes target's files (those of src/folder) compile in units of
# GELVARO_UNITY_BATCH, but for the files listed above.
function(gelvaro_unity target folder)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${GELVARO_UNITY_BATCH})
  foreach(file ${gelvaro_unity_alone})
    get_filename_component(dir "${file}" DIRECTORY)
    if(dir STREQUAL folder)
      set_source_files_properties("${CMAKE_SOURCE_DIR}/src/${file}" TARGET_DIRECTORY ${target}
                                  PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
  # A unit includes the library's files, which g++ then takes for headers: a
  # class holding a member of its file's anonymous type is no fault here.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()
