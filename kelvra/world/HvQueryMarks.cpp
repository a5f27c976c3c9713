#include "world/HvQueryMarks.h"

#include "world/HvSimScene.h"

uint32_t* HvQueryMarks()
{
    static uint32_t own[3] = {0, 0, 0}; // without a scene (tools, tests of one room)
    HvSimScene* scene = HvSimScene::Get();
    return scene ? scene->queryMarks : own;
}

void HvAdvanceQueryMarks()
{
    uint32_t* marks = HvQueryMarks();
    ++marks[0];
    ++marks[1];
    ++marks[2];
}
