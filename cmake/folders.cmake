# Source folders, each built as one static library (see gelvaro_library).
# The platform layer and the host are grouped by service, one subfolder each
# (docs/ARCHITECTURE.md has the map and what each may call).
gelvaro_library(host/system)       # probes, boxes, exit, threads, tick source, folders, instance lock
gelvaro_library(host/files)        # POSIX files, path translation, directory search, registry files
gelvaro_library(host/window)       # SDL2 video, windows, window messages, key map
gelvaro_library(host/input)        # SDL2 and scripted input devices
gelvaro_library(host/components)   # browser host, online-service client, default components
gelvaro_library(host/com)          # COM-shaped types: objects, dispatch, Variant, BSTR
gelvaro_library(host/net)          # POSIX sockets, never blocking, failures by kind
gelvaro_library(host/serial)       # termios serial lines: port names, raw mode, options, non-blocking I/O
gelvaro_library(host/modem)        # modems on serial lines: AT commands, line devices and calls, thread message queues
gelvaro_library(host/audio)        # SDL2 audio output, the WAV-file sink
gelvaro_library(host/d3d8)         # the Direct3D-8-shaped object and device, drawn with OpenGL
include(src/host/d3d8/d3d8.cmake)
include(src/host/sdl2.cmake)
gelvaro_library(platform/runtime)  # print, exit handlers, processor, mem, locks, events, threads, timers, clocks
gelvaro_library(platform/memory)   # game heap, memory categories, operator new
gelvaro_library(platform/events)   # event manager, event-callback dispatcher
gelvaro_library(platform/math)     # vectors, matrices, quaternions, kernels, trig tables, random
gelvaro_library(platform/text)     # word tables, dates, strings, name hash, named values
gelvaro_library(platform/files)    # file devices, raw handles, async loads, archives, file API, locations, packing
gelvaro_library(platform/settings) # settings record, registry calls, engine preferences
gelvaro_library(platform/image)    # shapes, pixel conversion, DXT, surfaces, fonts
gelvaro_library(platform/window)   # window-message layer, main window and display, screen format
gelvaro_library(platform/input)    # mouse, keyboard, device table, input pacing
gelvaro_library(platform/profiles) # the user profiles file, whole-file replacement
gelvaro_library(platform/app)      # game main, match start, front-end host, controller commands
gelvaro_library(tdb)
gelvaro_library(sound/core)        # library state, configuration, probe, heap, lock, hooks
gelvaro_library(sound/voices)      # voice table, handles, stealing, groups, control tick, generator
gelvaro_library(sound/output)      # output buffer, service thread, refill, ticks, notifications
gelvaro_library(sound/units)       # processing units, source table, PCM sources, kernels
gelvaro_library(sound/dsp)         # resampler, one-pole and nine-tap filters, sine, pan curve
gelvaro_library(sound/stretch)     # time-stretch by segment splices
gelvaro_library(sound/mixer)       # voice drivers and the software mixer
gelvaro_library(sound/codecs)      # the ADPCM and speech decoders and their sources
gelvaro_library(sound/encoders)    # the ADPCM and speech encoders and the stream file writer
gelvaro_library(sound/streambuffer) # chunked streams read ahead into a ring and routed to readers
gelvaro_library(sound/streams)     # stream channels and the stream chunk format
gelvaro_library(sound/fx)          # the environment effect graph and its description
gelvaro_library(sound/tovi)        # the store of named entries and its mutex
gelvaro_library(sound/banks)       # sound banks, bank slots and sample blocks, patch regions, notes
gelvaro_library(sound/programs)    # program templates and instances, the runner, the bytecode, routines, players
gelvaro_library(sound/setup)       # the game's start and stop of the library
gelvaro_library(lib/cmn/render_qxgl)
gelvaro_library(lib/cmn/feng)
gelvaro_library(anim)
gelvaro_library(anim/pool)         # the animation pool, the object base, bone masks
gelvaro_library(anim/pose)         # skeleton records, pose operations, quaternion helpers
gelvaro_library(anim/channels)     # key frames, float tracks, angle and state tracks, scalar and vector streams
gelvaro_library(anim/streams)      # the quantised rotation streams
gelvaro_library(anim/skeleton)     # skeletons over data modules, the shared animation buffer
gelvaro_library(anim/parts)        # animation parts and part lists, attachments, props
gelvaro_library(anim/requests)     # animation requests, queued items and their pool, cross-fades
gelvaro_library(anim/loco)         # locomotion cycles: blends kept in step, direction, turn alignment
gelvaro_library(anim/objects)      # the factory, composite and control objects, the library's start, bank records, event names and tracks
gelvaro_library(anim/banks)        # the game's banks, index files, animation event handlers, the match's banks
gelvaro_library(anim/trajectory)   # trajectories and their controllers
gelvaro_library(anim/player)       # player parts: feet and stick corrections, the skin cache; player requests
gelvaro_library(scripts)           # the script bank, its records and writer, the players, the entity database and its bank slots
gelvaro_library(cmn/ai)
gelvaro_library(cmn/ai/eventlog)   # the match event log in the set-up block
gelvaro_library(cmn/ai/state)     # state streams, the desync text, the match state records
gelvaro_library(cmn/ai/world)     # world vectors, attack frames, rink measures
gelvaro_library(cmn/ai/events)    # game events, the broadcaster, the payload copies
gelvaro_library(cmn/ai/flow)      # game clock, game flow, stoppages, rink-line rules and goals
gelvaro_library(cmn/ai/skaters)   # skater and role records, period start, per-step upkeep, regions
gelvaro_library(cmn/ai/lines)     # energy, line building, choice and setting, goalie pull, shootout set-up
gelvaro_library(cmn/ai/lineups)   # the line-up table of staged scenes and the recent actors it draws on
gelvaro_library(cmn/ai/sliders)   # gameplay sliders and the tuning record
gelvaro_library(cmn/ai/practice)  # the practice tips session and the steps of the practice lessons
gelvaro_library(cmn/ai/lessons)   # practice lessons, their steps and narrator, the practice modifiers
gelvaro_library(cmn/ai/director)  # match set-up, frame, AI frame and shut-down in their fixed order; scoreboard
gelvaro_library(cmn/ai/fights)    # fights between players
gelvaro_library(cmn/ai/helmets)   # loose helmets knocked off skaters' heads
gelvaro_library(cmn/ai/choreo)    # replay choreography: frame records of the match objects, their playback
gelvaro_library(cmn/ai/tactician)  # tacticians, action states and their per-frame pass
gelvaro_library(cmn/ai/locomotion) # locomotion records, the shared states and the speed limits
gelvaro_library(cmn/ai/trajectory) # AI trajectories driving the render paths; curves
gelvaro_library(cmn/ai/movement)   # go-to requests, avoidance, direction, zone and board queries
gelvaro_library(cmn/ai/teams)     # the two team objects, their on-ice records and the team step
gelvaro_library(cmn/ai/roles)     # role lists over the node table, tasks, the sorted player lists
gelvaro_library(cmn/ai/puck)      # puck trajectory and physics, possession and touches, its frame step and possession clock
gelvaro_library(cmn/ai/prediction) # object heading predictions, the puck predictor and the rink's walls
gelvaro_library(cmn/ai/referee)   # the referee around restarts: phases, faceoff stand, standby point, raised arm
gelvaro_library(cmn/ai/listeners) # game-event listeners: statistics and cues
gelvaro_library(cmn/ai/situation) # the situation reports sent once a second of live play
gelvaro_library(cmn/ai/setup)     # the match set-up file reader
gelvaro_library(cmn/ai/goalie)    # goalie shot reading, saves, stance and pose
gelvaro_library(cmn/ai/actions)   # player actions and their data files: dekes, solver moves, shooting, collisions, momentum
gelvaro_library(cmn/ai/twoplayer) # two-player animations: pair tables, situation, matching, placement, follow corrections
# The two-player rows are measured on the animation set at build time (tools/twopgen).
set(twoplayer_rows_dir "${CMAKE_BINARY_DIR}/generated/cmn/ai/twoplayer")
add_custom_command(OUTPUT "${twoplayer_rows_dir}/two_player_rows.inc"
                   COMMAND ${CMAKE_COMMAND} -E make_directory "${twoplayer_rows_dir}"
                   COMMAND twopgen "${CMAKE_SOURCE_DIR}/data/gamedata/twoplayer.pairs.txt"
                           "${CMAKE_SOURCE_DIR}/data/gamedata/anims.animset.txt" "${twoplayer_rows_dir}/two_player_rows.inc"
                   DEPENDS twopgen "${CMAKE_SOURCE_DIR}/data/gamedata/twoplayer.pairs.txt"
                           "${CMAKE_SOURCE_DIR}/data/gamedata/anims.animset.txt"
                           "${CMAKE_SOURCE_DIR}/data/gamedata/skel.skeleton.txt"
                   COMMENT "Measuring the two-player rows on the animation set")
target_sources(gelvaro_cmn_ai_twoplayer PRIVATE "${twoplayer_rows_dir}/two_player_rows.inc")
target_include_directories(gelvaro_cmn_ai_twoplayer PRIVATE "${CMAKE_BINARY_DIR}/generated")
gelvaro_library(cmn/ai/solver)    # the animation solver: move files, contact points, move tables, queries and starts
gelvaro_library(cmn/ai/shots)     # the shot and release records, shots, passes, dumps and clears, the shot machines
gelvaro_library(cmn/ai/dekes)     # the deke tree, its node cache and finds, the deke record and its moves
gelvaro_library(cmn/ai/checks)    # body checks and their tables, stick checks, pokes and sweeps, bracing
gelvaro_library(cmn/ai/offence)   # the computer carrier's decisions: option scores, receivers, passing lanes, dekes; the goalie's puck decisions
gelvaro_library(cmn/ai/milestone) # match-state snapshots, their restore and the saved match
gelvaro_library(cmn/ai/actors)    # the on-ice slots, the figures of the match, collision set-up, placements
gelvaro_library(cmn/ai/whistle)   # whistle requests, the stop-play routine, restart spots by cause, called penalties
gelvaro_library(cmn/ai/faceoff)   # the faceoff record, dots, formations and placements, stances, draws and the drop
gelvaro_library(cmn/ai/bench)     # bench and penalty-box seats, the sidelines, doors and the climbs on and off the ice
gelvaro_library(cmn/ai/defence)    # defensive coverage: roles by depth and side, the grid, the box, the defenders' behaviours
gelvaro_library(cmn/ai/fouls)     # fouls and the referee's calls, the holder's puck control
gelvaro_library(cmn/ai/penalties) # pending and assessed penalties, the box slots, team strength, power plays, injuries
gelvaro_library(cmn/ai/userassign) # user controllers bound to players, their indicators, the restart sequence
gelvaro_library(cmn/ai/usercontrols) # user player controls: pad decoding, the action table, the handlers, aim and stick helpers
gelvaro_library(cmn/ai/strategy)   # the team strategies: zone trees and routes, rushes, zone exits, faceoffs
gelvaro_library(cmn/gameinterface)
gelvaro_library(cmn/game)          # the front end's animated model rows
gelvaro_library(cmn/render_qxgl)
gelvaro_library(cmn/fesystem)     # the front end's 3D player: load slots, idle animation list, actor rigs
gelvaro_library(cmn/feng_support)
gelvaro_library(gamemenu)          # in-game input rings, key handlers, controller slots and input words
gelvaro_library(gamemenu/window)   # window toolkit: one page drawn into software surfaces, dirty tiles, keyed callbacks, widgets
gelvaro_library(cmn/db_)
gelvaro_library(cmn/league)
gelvaro_library(cmn/league/records) # league readers and writers over the table database
gelvaro_library(cmn/leaguelogic)
gelvaro_library(replay)
gelvaro_library(camera)
gelvaro_library(behaviour)         # the behaviour engine: registry, pools, library files, runtime, entities, events
gelvaro_library(net/nil)           # network interface layer: start-up, idle task, streams, chat, start barrier
gelvaro_library(net/socket)        # transport sockets, locks, idle thread, addresses
gelvaro_library(net/modules)       # comm module record, TCP and SRP modules
gelvaro_library(net/rudp)          # reliable UDP datagram module
gelvaro_library(net/serial)        # serial line module: frames, resynchronisation, worker thread
gelvaro_library(net/modem)         # modem module: dial and answer, redial on a dropped call
gelvaro_library(net/link)          # packet link: records, clock samples, keep-alives
gelvaro_library(net/racing)        # connection racing, LAN advertiser
gelvaro_library(net/play)          # set-up session, set-up record and its changes, team records, network data cache
gelvaro_library(net/play/sync)     # in-game synchronisation: frames, delta coding, queues, frame clock, peers
# The settings fingerprint is an MD5 digest (libmd).
find_package(PkgConfig REQUIRED)
pkg_check_modules(MD REQUIRED IMPORTED_TARGET libmd)
target_link_libraries(gelvaro_net_play PRIVATE PkgConfig::MD)
gelvaro_library(audio)
gelvaro_library(audio/sndevt)     # the sound-event engine: banks, groups, queue, choice of pieces
gelvaro_library(audio/cues)       # the situation cues: goals, stoppages, faceoffs and the cue table
gelvaro_library(audio/sndevt_host) # the match's host of the engine: speech banks, conditions, pieces on stream channels
gelvaro_library(geomlib/math)      # matrix and quaternion helpers
gelvaro_library(geomlib/core)      # library object, allocator, contact pool and lists, test tables
gelvaro_library(geomlib/shapes)    # the shape classes and the geometry image reader
gelvaro_library(geomlib/intersect) # the geometric tests of shape pairs, closest points, the quad helpers
gelvaro_library(geomlib/names)     # the match's collision materials, shape names and name resolver
gelvaro_library(geomlib/groups)    # player and net collision groups, the templates and pool, capsule tests
gelvaro_library(qxgl/core)         # library hooks (allocation, free, print), symbol pools, run-time type tables
gelvaro_library(qxgl/device)       # device object, render contexts, render-method constants
gelvaro_library(qxgl/caps)         # capability survey, the adapter table of corrections
gelvaro_library(qxgl/loader)       # data modules: the relocatable ELF loader and its module list
gelvaro_library(qxgl/math)         # irradiance sets and the matrix helpers
gelvaro_library(qxgl/buffers)      # vertex and index buffers and shaders kept across device loss
gelvaro_library(qxgl/state)        # device call cache, texture-stage blocks, technique set-up, state blocks, parameter text
gelvaro_library(qxgl/textures)     # texture objects over shape entries, render and depth targets, the fallback shape
gelvaro_library(qxgl/effects)      # effect objects with their validation and selection, the viewport matrices, view clipping
gelvaro_library(qxgl/views)        # views: viewport clipping, projection, nesting, sphere culling
gelvaro_library(qxgl/methods)      # render methods: records, the PCode reader and interpreter, the built-in methods, streams
gelvaro_library(qxgl/batches)      # immediate primitive batches: coloured and textured vertices drawn from system memory
gelvaro_library(qxgl/models)       # models of data modules with their checks, dynamic models and draw records
gelvaro_library(qxgl/fonts)        # font hooks: glyph sheets as textures, glyph quads drawn in one indexed draw
gelvaro_library(physics)
gelvaro_library(cmn/fe)
gelvaro_library(cmn/storyteller2)
gelvaro_library(automation)
