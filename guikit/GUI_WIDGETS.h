/*
 * GUI_WIDGETS: small widgets of the status panels of the GUI programs (the
 * GDB server's main window and configuration dialog, the configurator's
 * rows): the status light, a vertically centred label and a text field.
 *
 *   QLabel* pLight = GUI_CreateStatusLight(this, GUI_LIGHT_BAD);
 *   GUI_SetStatusLight(pLight, Connected ? GUI_LIGHT_GOOD : GUI_LIGHT_BAD);
 *
 * A status light is a QLabel 7 pixels wide (horizontal size policy Fixed,
 * vertical Minimum) whose background colour shows its state through a
 * style sheet.
 */
#ifndef GUI_WIDGETS_H
#define GUI_WIDGETS_H

class QLabel;
class QTextEdit;
class QWidget;

#define GUI_LIGHT_GOOD    0  /* green  #00D000 */
#define GUI_LIGHT_PENDING 1  /* amber  #F0C000 */
#define GUI_LIGHT_BAD     2  /* red    #E00000 */

#define GUI_STATUS_LIGHT_WIDTH 7

/* The style sheet of a state, or null for a state other than 0, 1, 2. */
const char* GUI_GetStatusLightStyle(int State);
/* A new light in that state (an unknown state leaves it without colour). */
QLabel* GUI_CreateStatusLight(QWidget* pParent, int State);
/* Sets the light's state: 0, or -1 for an unknown state or a null label
 * (nothing changed). */
int GUI_SetStatusLight(QLabel* pLight, int State);
/* A label (text may be null) aligned vertically centred. */
QLabel* GUI_CreateLabel(QWidget* pParent, const char* sText);
/* A text field; with ReadOnly 1 read-only with a transparent base. */
QTextEdit* GUI_CreateTextEdit(QWidget* pParent, int ReadOnly);

#endif
