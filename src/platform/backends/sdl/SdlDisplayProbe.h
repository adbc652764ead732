// Whether an X display named for another host answers at all, asked with a time limit: the
// X library itself would wait for the network's own time-out (minutes) before it gives up.
#pragma once

namespace kobu {

// True for a local display (":0", "unix:0", a socket path), for no display named, and for a
// remote one whose X port accepts a connection within a few seconds.
bool RemoteDisplayAnswers(const char* display);

}  // namespace kobu
