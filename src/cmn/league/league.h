#pragma once
// Least league object: only the answers the readers and writers ask of the
// current league; no date, news, team selection, loading or saving yet.

class League {
 public:
  virtual ~League() = default;
  // True for every season mode; the created-data object answers false.
  virtual bool IsActiveLeague() const { return true; }
};
