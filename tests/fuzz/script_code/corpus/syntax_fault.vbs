Function Bad(A
Bad = A +
End Function
