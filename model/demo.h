#pragma once
// A small project drawn by the program itself, so that it has something to
// show and test without any outside file.

class CVemoDoc;

void buildDemoProject(CVemoDoc& doc);
