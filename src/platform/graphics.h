// Drawing on the 640 x 480 screen of 16 palette colours.
//
// The operations keep the names and meanings of the PC graphics library the
// game was designed on: every call paints the frame buffer at once, drawing
// off the screen is clipped, and colour 0 is the black background.
#pragma once

enum {
    DETECT = 0,
    grOk = 0,
    grNotDetected = -2,
};

enum {
    DEFAULT_FONT = 0,
    HORIZ_DIR = 0,
    SOLID_FILL = 1,
};

// Opens the game window (or the headless twin when a test installed one).
// On failure graphresult() is non-zero and grapherrormsg() says why.
void initgraph(int* graphdriver, int* graphmode, const char* pathtodriver);
int graphresult();
const char* grapherrormsg(int errorcode);
void closegraph();

void clearviewport();
void setcolor(int color);
int getcolor();
// Only the 8 x 8 bitmap font exists; charsize 0 and 1 give 8 x 8 pixel
// characters, n > 1 gives 8n x 8n.
void settextstyle(int font, int direction, int charsize);
void outtextxy(int x, int y, const char* textstring);
int getmaxx();
int getmaxy();

void setfillstyle(int pattern, int color);
// Fills the polygon's interior with the fill colour, then outlines it in the
// current colour. polypoints holds numpoints (x, y) pairs.
void fillpoly(int numpoints, const int* polypoints);
void line(int x1, int y1, int x2, int y2);
void drawpoly(int numpoints, const int* polypoints);

int getpixel(int x, int y);

// A palette colour as 0xRRGGBB, for pictures made away from the screen.
unsigned long getrgb(int color);
