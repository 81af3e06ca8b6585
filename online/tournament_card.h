// The picture area of a tournament's card on the tournaments list.
#pragma once

struct Tournament;

// The tournament's art filling the box, or its theme colours and initial until the art is there.
void drawEventCard(const Tournament& t, float x, float y, float w, float h);
