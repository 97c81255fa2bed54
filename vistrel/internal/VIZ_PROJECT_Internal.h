/*
 * The project module's own store of its flags (the life cycle sets them).
 * Not for callers outside vistrel/.
 */
#ifndef VIZ_PROJECT_INTERNAL_H
#define VIZ_PROJECT_INTERNAL_H

/* Sets the project-open and has-a-file flags; a negative value keeps one. */
void PROJ_SetState(int IsOpen, int HasFile);

#endif
