// A second process for the interrupted-save tests: loads an order, adds a cut file to it and
// saves it into the same file.
#include "ordermanager/order/OrderIO.h"

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    CLS_Order order;
    if (!LoadOrder(order, nullptr, argv[1]))
        return 3;
    const int k = order.files->cutFiles.Add(argv[2], -1, -1, 0);
    order.files->styles.Add("BIG", k, 1);
    *order.files->fileName = CLS_FileName(argv[1]);
    return SaveOrder(order, nullptr, 0) ? 0 : 4;
}
