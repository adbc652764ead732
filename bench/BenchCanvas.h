// The canvas both benchmarks draw on: a window-sized view onto a tiled workspace, shown and
// made current. The archive holds "FRAME" (the window's size) and "TILE".
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "kobuvideo/kobuvideo.h"

namespace kobu {

inline KobuCanvas MakeBenchCanvas(const std::string& archive, int32_t viewWidth, int32_t viewHeight,
                                  int32_t workspaceWidth, int32_t workspaceHeight) {
  TCanvasProperties record{};
  record.Flags = cpArchive | cpSize | cpViewOrigin | cpViewSize | cpFramePicture | cpBackgroundPicture |
                 cpWorkspaceSize | cpTile | cpRebuild;
  record.ArchivePath = archive.c_str();
  record.Width = viewWidth, record.Height = viewHeight;
  record.ViewWidth = viewWidth, record.ViewHeight = viewHeight;
  record.FrameImageId = "FRAME", record.BackgroundImageId = "TILE";
  record.WorkspaceWidth = workspaceWidth, record.WorkspaceHeight = workspaceHeight;
  const KobuCanvas canvas = Kobu_CanvasCreate(&record);
  if (canvas == 0 || canvas > 0x7FFFFFCD) {
    std::fprintf(stderr, "canvas creation failed\n");
    std::exit(1);
  }
  Kobu_CanvasSwitch(canvas);
  Kobu_CanvasSetState(canvas, csShow);
  return canvas;
}

}  // namespace kobu
