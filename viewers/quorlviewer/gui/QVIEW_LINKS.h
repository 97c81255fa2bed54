/*
 * QVIEW_LINKS: the online addresses the viewer opens in the browser.
 */
#ifndef QVIEW_LINKS_H
#define QVIEW_LINKS_H

#define QVIEW_URL_MANUAL     "https://docs.zelvo.example/manual/"            /* "Zelvo &Manual" */
#define QVIEW_URL_QUORL_WIKI "https://wiki.zelvo.example/Quorl"              /* "Quorl &Wiki page" */
#define QVIEW_URL_CB_HELP    "https://wiki.zelvo.example/Quorl#Control_block" /* the configuration's auto-detection help */

#endif
