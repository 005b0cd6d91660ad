#pragma once
// The network interface layer.

// Starts the layer once.
void NILStartUp();
void NILShutDown();
bool NILIsStarted();
