#pragma once
// The types of the events the event manager hands a test's handler, in the
// order they come (the test empties the list before the steps it watches).

#include <vector>

#include "platform/events/event_manager.h"

inline std::vector<int>& postedEvents() {
  static std::vector<int> types;
  return types;
}

inline void recordPostedEvent(EventNode* event) { postedEvents().push_back(event->type); }
