// Window and menu ids of the plot panel.
//
// The legend's curve menu gives each curve two ids: "Show" is
// kLegendShowIdFirst + position and "Properties..." kLegendPropertiesIdFirst +
// position. The two ranges are disjoint for every position the menu serves
// (curves at kLegendMenuCapacity and beyond get no menu), and they stay clear
// of the ids used by the panel's children, the log viewer and its controls
// (5100, 5101, 10000..10060, 12000..12010, 12345, 12346, 13000..13050) and of
// wxWidgets' own standard ids (below 6000).
#pragma once

enum PlotIds {
    ID_PLOT_VIEW = 12000,
    ID_PLOT_XAXIS = 12001,
    ID_PLOT_YAXIS = 12002,
    ID_PLOT_HSCROLL = 12003,
    ID_PLOT_VSCROLL = 12004,
    ID_PLOT_ZOOMIN_X = 12007,
    ID_PLOT_ZOOMOUT_X = 12008,
    ID_PLOT_ZOOMIN_Y = 12009,
    ID_PLOT_ZOOMOUT_Y = 12010,

    kLegendMenuCapacity = 10000,
    kLegendShowIdFirst = 20000,
    kLegendShowIdLast = kLegendShowIdFirst + kLegendMenuCapacity - 1,        // 29999
    kLegendPropertiesIdFirst = 30000,
    kLegendPropertiesIdLast = kLegendPropertiesIdFirst + kLegendMenuCapacity - 1  // 39999
};
