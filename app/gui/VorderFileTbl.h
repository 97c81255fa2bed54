/*
 * VorderFileTbl: the table of the Vorder file dialog and its drop zone.
 * PC files dropped on it are copied into the programmer (into the folder
 * row under the cursor, else the current folder); the table's own rows
 * dropped on a folder row are moved into that folder. While PC files are
 * dragged over it, the folder row under the cursor shows the open-folder
 * icon and an overlay beside the cursor names the target. Drops are always
 * copies: a Shift-drag proposing Move never deletes the PC originals.
 */
#ifndef VORDERFILETBL_H
#define VORDERFILETBL_H

#include <stdint.h>

#include <QIcon>
#include <QPixmap>
#include <QTableWidget>

class VorderFileDialog;

class VorderFileTbl : public QTableWidget {
public:
  explicit VorderFileTbl(VorderFileDialog* pDialog);

  /* Drags the selected rows, as a mouse drag started on them does. */
  void StartRowDrag();
  /* The row currently marked as drop target (its column-0 item), or none. */
  QTableWidgetItem* GetHoverItem() const { return m_pHoverItem; }
  const char* GetDropTarget() const { return m_acDropTarget; }
  const QPixmap& GetOpenFolderIcon() const { return m_OpenFolderIcon; }
  /* The dialog refills the rows: the marked item goes with them. */
  void ForgetHoverItem() { m_pHoverItem = nullptr; }

protected:
  void dragEnterEvent(QDragEnterEvent* pEvent) override;
  void dragMoveEvent(QDragMoveEvent* pEvent) override;
  void dragLeaveEvent(QDragLeaveEvent* pEvent) override;
  void dropEvent(QDropEvent* pEvent) override;
  void paintEvent(QPaintEvent* pEvent) override;

private:
  void _RestoreHoverIcon();
  /* DropTarget for the row at viewport height y: 0 over a folder row. */
  int _UpdateDropTarget(int y);

  QIcon             m_HoverIcon;
  char              m_acDropTarget[256];
  QTableWidgetItem* m_pHoverItem;
  VorderFileDialog* m_pDialog;
  QPixmap           m_FileIcon;
  QPixmap           m_OpenFolderIcon;
  int               m_FontHeight;
  int               m_CursorX;
  int               m_CursorY;
  uint8_t           m_InternalDrag;
  uint8_t           m_ExternalDrag;
};

#endif
