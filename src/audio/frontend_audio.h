#pragma once
// The front end's audio: its sound start and stop and its stream channels'
// volumes, as the front end's shell and settings call them.

#include "audio/game_audio.h"
#include "audio/stream_channels.h"
