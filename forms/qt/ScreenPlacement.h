#pragma once

class QWidget;

// Centres a shown top-level widget on its screen, frame included.
void CentreOnScreen(QWidget& widget);
