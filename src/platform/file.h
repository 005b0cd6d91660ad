#pragma once
// The file system: devices, operation queues and open archives.

// Ends the asynchronous requests, closes the open archives and stops the device threads.
void FILE_shutdown();
